/*
 * Adds, renames and removes lanes of a project and gives new ones free names and ids. A lane lives
 * in up to three places tied together by its id: the layout entry, the order list and, for lanes
 * with a track type, a track. addLane is the one path that writes all three, and addRegistryLane
 * feeds it a built-in entry. The naming helpers only read the layout, so a name or id they return
 * stays free only until the next lane is added.
 */
#include "model/CustomLanes.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr const char* customLanePrefix = "custom:";
        constexpr const char* fallbackCustomLaneName = "Custom Lane";
        // Has to stay equal to the prefix plus the fallback slug, which is what slugifyLaneName
        // returns for a name without letters or digits.
        constexpr const char* fallbackCustomLaneId = "custom:lane";
        constexpr const char* fallbackSlug = "lane";
        constexpr const char* customGroupName = "Custom";

        bool isLaneNameTaken (const PatternProject& project, const juce::String& name)
        {
            const auto& lanes = project.runtimeLaneProfile.lanes;
            return std::any_of (lanes.begin(), lanes.end(), [&name] (const RuntimeLaneLayoutEntry& e)
                                { return e.laneName.equalsIgnoreCase (name); });
        }

        bool isLaneIdTaken (const PatternProject& project, const juce::String& laneId)
        {
            return project.runtimeLaneProfile.findLane (laneId) != nullptr;
        }

        // The base itself when free, else the first free base + separator + n for n = 2, 3, ...
        template <typename IsTaken>
        juce::String firstFreeVariant (const juce::String& base, const juce::String& separator, IsTaken isTaken)
        {
            // The loop needs no upper bound, because each existing lane can block at most one
            // candidate. The base is never taken apart: with "Vox" and "Vox 2" present, "Vox"
            // becomes "Vox 3", but "Vox 2" becomes "Vox 2 2".
            if (! isTaken (base))
                return base;

            for (int n = 2;; ++n)
            {
                auto candidate = base + separator + juce::String (n);

                if (! isTaken (candidate))
                    return candidate;
            }
        }
    } // namespace

    juce::String slugifyLaneName (const juce::String& name)
    {
        juce::String slug;
        bool previousWasLetterOrDigit = true; // so that a leading separator run still gives one "-"

        for (auto c : name.toLowerCase())
        {
            const bool isLetterOrDigit = juce::CharacterFunctions::isLetterOrDigit (c);

            if (isLetterOrDigit)
                slug += juce::String::charToString (c);
            else if (previousWasLetterOrDigit)
                slug += "-";

            previousWasLetterOrDigit = isLetterOrDigit;
        }

        // Inner runs are already single dashes here, so only the ends need trimming: " My Lane!!
        // 2" has become "-my-lane-2" and ends as "custom:my-lane-2".
        slug = slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
        return customLanePrefix + (slug.isEmpty() ? juce::String (fallbackSlug) : slug);
    }

    juce::String makeUniqueCustomLaneName (const PatternProject& project, const juce::String& name)
    {
        auto base = name.trim();

        if (base.isEmpty())
            base = fallbackCustomLaneName;

        return firstFreeVariant (base, " ", [&project] (const juce::String& n)
                                 { return isLaneNameTaken (project, n); });
    }

    juce::String makeCustomLaneId (const PatternProject& project, const juce::String& candidateId)
    {
        const auto base = candidateId.isEmpty() ? juce::String (fallbackCustomLaneId) : candidateId;
        return firstFreeVariant (base, "-", [&project] (const juce::String& id)
                                 { return isLaneIdTaken (project, id); });
    }

    RuntimeLaneLayoutEntry makeCustomLaneEntry (const PatternProject& project, const juce::String& name)
    {
        constexpr int customLanePriority = 50;
        constexpr int customLaneMidiNote = 36;

        RuntimeLaneLayoutEntry entry;
        entry.laneName = name.trim();

        if (entry.laneName.isEmpty())
            entry.laneName = fallbackCustomLaneName;

        // Only the id is made unique here; the name may still clash until addLane numbers it. With
        // "Vox" in the layout, a second "Vox" gets the id "custom:vox-2" now and the name "Vox 2"
        // on adding.
        entry.laneId = makeCustomLaneId (project, slugifyLaneName (entry.laneName));
        entry.groupName = customGroupName;
        entry.dependencyName = {};
        entry.generationPriority = customLanePriority;
        entry.isCore = false;
        entry.isVisibleInEditor = true;
        entry.enabledByDefault = true;
        entry.supportsDragExport = false;
        entry.isGhostTrack = false;
        entry.defaultMidiNote = customLaneMidiNote;
        entry.isRuntimeRegistryLane = false;
        entry.runtimeTrackType.reset();
        entry.capabilities = capabilitiesForTrackType (std::nullopt);
        return entry;
    }

    std::optional<RuntimeLaneLayoutEntry> findRegistryLane (int laneType)
    {
        if (! isBuiltInLaneType (laneType))
            return std::nullopt;

        for (auto& entry : runtimeLaneRegistry().lanes)
            if (entry.runtimeTrackType == laneType)
                return std::move (entry);

        return std::nullopt;
    }

    bool PatternProject::addLane (RuntimeLaneLayoutEntry entry)
    {
        if (entry.runtimeTrackType.has_value())
        {
            if (auto registryEntry = findRegistryLane (*entry.runtimeTrackType))
            {
                // Text the caller has set wins over the registry, so a built-in lane can be added
                // under its own name or id.
                auto takeIfEmpty = [] (juce::String& field, const juce::String& fallback)
                {
                    if (field.isEmpty())
                        field = fallback;
                };

                takeIfEmpty (entry.laneId, registryEntry->laneId);
                takeIfEmpty (entry.laneName, registryEntry->laneName);
                takeIfEmpty (entry.groupName, registryEntry->groupName);
                takeIfEmpty (entry.dependencyName, registryEntry->dependencyName);
                // Unlike the texts, these values are taken from the registry whatever the caller
                // passed, as a default value could not be told from a chosen one.
                entry.generationPriority = registryEntry->generationPriority;
                entry.isCore = registryEntry->isCore;
                entry.isVisibleInEditor = registryEntry->isVisibleInEditor;
                entry.enabledByDefault = registryEntry->enabledByDefault;
                entry.supportsDragExport = registryEntry->supportsDragExport;
                entry.isGhostTrack = registryEntry->isGhostTrack;
                entry.defaultMidiNote = registryEntry->defaultMidiNote;
                entry.isRuntimeRegistryLane = true;
            }
        }

        // Derived again from the final track type, so capabilities set by the caller are
        // discarded.
        entry.capabilities = capabilitiesForTrackType (entry.runtimeTrackType);

        auto name = entry.laneName.trim();

        if (name.isEmpty())
            name = entry.runtimeTrackType.has_value() ? laneKindName (*entry.runtimeTrackType) : juce::String (fallbackCustomLaneName);

        // The name is settled before the id, because a missing id is built from the already
        // numbered name: a second "Vox" without an id becomes "Vox 2" with "custom:vox-2".
        entry.laneName = makeUniqueCustomLaneName (*this, name);
        entry.laneId = makeCustomLaneId (*this, entry.laneId.isNotEmpty() ? entry.laneId : slugifyLaneName (entry.laneName));

        // Taken before the push, so it is the index of the new entry in the layout.
        const auto insertAt = runtimeLaneProfile.lanes.size();
        runtimeLaneProfile.lanes.push_back (entry);

        // Clearing a leftover mention of the id first keeps it from being listed twice. The order
        // list may be shorter than the layout, so the position is capped: with 5 lanes but 3
        // ordered ids, the new id goes in at index 3, the end.
        runtimeLaneOrder.erase (std::remove (runtimeLaneOrder.begin(), runtimeLaneOrder.end(), entry.laneId), runtimeLaneOrder.end());
        runtimeLaneOrder.insert (runtimeLaneOrder.begin() + static_cast<std::ptrdiff_t> (std::min (insertAt, runtimeLaneOrder.size())), entry.laneId);

        // A lane without a track type exists only in the layout and the order list. The track is
        // made last, from an entry whose name and id are final.
        if (entry.runtimeTrackType.has_value())
            tracks.push_back (makeDefaultTrackForLane (entry));

        return true;
    }

    bool PatternProject::addRegistryLane (int laneType)
    {
        // Presence is not checked: a type already in the layout is added once more, with a
        // numbered name and id where those are taken.
        if (auto entry = findRegistryLane (laneType))
            return addLane (std::move (*entry));

        return false;
    }

    std::vector<int> PatternProject::getMissingLaneTypes() const
    {
        std::vector<int> missing;
        const auto& lanes = runtimeLaneProfile.lanes;

        for (const auto& row : laneTypeTable())
        {
            // Matching is by track type alone, so a renamed built-in lane still counts as present
            // and custom lanes never do.
            const bool present = std::any_of (lanes.begin(), lanes.end(), [&row] (const RuntimeLaneLayoutEntry& e)
                                              { return e.runtimeTrackType == row.type; });

            if (! present)
                missing.push_back (row.type);
        }

        return missing;
    }

    bool PatternProject::renameLane (const juce::String& laneId, const juce::String& newName)
    {
        if (laneId.isEmpty())
            return false;

        const auto name = newName.trim();

        if (name.isEmpty())
            return false;

        auto* entry = runtimeLaneProfile.findLane (laneId);

        // The comparison respects case, so "vox" to "Vox" is a change, while the same name returns
        // false. The id keeps its old slug, which lets the order list and tracks still match.
        if (entry == nullptr || entry->laneName == name)
            return false;

        entry->laneName = name;
        return true;
    }

    bool PatternProject::removeLane (const juce::String& laneId)
    {
        if (laneId.isEmpty())
            return false;

        auto& lanes = runtimeLaneProfile.lanes;
        auto entry = std::find_if (lanes.begin(), lanes.end(), [&laneId] (const RuntimeLaneLayoutEntry& e)
                                   { return e.laneId == laneId; });

        if (entry == lanes.end())
            return false;

        // One erase is enough for the layout, where addLane keeps ids unique; the order list and
        // the tracks are swept for every match. A lane without a track passes the last step
        // unchanged.
        lanes.erase (entry);
        runtimeLaneOrder.erase (std::remove (runtimeLaneOrder.begin(), runtimeLaneOrder.end(), laneId), runtimeLaneOrder.end());
        tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [&laneId] (const LaneTrack& t)
                                      { return t.laneId == laneId; }),
                      tracks.end());
        return true;
    }
} // namespace dsg
