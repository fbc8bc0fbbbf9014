/*
 * Builds the built-in lane layout and turns lane layouts into default tracks. runtimeLaneRegistry
 * walks laneTypeTable, joins each row with the registry traits of the same type and adds the
 * editor capabilities derived from that type. buildTracksForLaneProfile takes such a profile, or
 * one with custom lanes mixed in, and makes a track for each entry that carries a type. Lane ids
 * tie the two together: a track copies the id of its entry, and findLane looks entries up by it.
 */
#include "model/RuntimeLaneLayout.h"

namespace dsg
{
    namespace
    {
        // What the registry adds to a lane table row.
        struct RegistryLaneTraits
        {
            int type;
            const char* groupName;
            const char* dependencyName;
            int generationPriority;
            bool isCore;
        };

        // In lane table order.
        constexpr RegistryLaneTraits registryTraits[] {
            { LaneType::HiHat, "Hats", "", 86, true },
            { LaneType::HatFX, "Hats", "HiHat", 56, false },
            { LaneType::OpenHat, "Hats", "", 74, true },
            { LaneType::Snare, "Snare", "", 92, true },
            { LaneType::ClapGhost, "Snare", "Snare", 60, false },
            { LaneType::Kick, "Kick", "", 96, true },
            { LaneType::GhostKick, "Kick", "Kick", 58, false },
            { LaneType::Ride, "Texture", "", 42, false },
            { LaneType::Cymbal, "Texture", "", 38, false },
            { LaneType::Perc, "Perc", "", 68, true },
            { LaneType::Sub808, "Bass", "Kick", 82, true },
        };

        // One body serves both findLane overloads: the decltype return type gives a const pointer
        // for a const profile and a mutable one otherwise. It is not evaluated, so an empty
        // profile is fine and yields nullptr. The pointer aims into the lanes vector and dangles
        // once that vector reallocates.
        template <typename Profile>
        auto findLaneIn (Profile& profile, const juce::String& laneId) -> decltype (&profile.lanes.front())
        {
            for (auto& entry : profile.lanes)
                if (entry.laneId == laneId)
                    return &entry;

            return nullptr;
        }

        // Matches by type and not by position, so the order of registryTraits has no effect on the
        // layout.
        const RegistryLaneTraits* findRegistryTraits (int type) noexcept
        {
            for (const auto& traits : registryTraits)
                if (traits.type == type)
                    return &traits;

            return nullptr;
        }
    } // namespace

    // There are two outcomes. Sub808 gets notes 24 to 84, the piano roll and each flag except 0;
    // other types, and an empty one, get notes 0 to 127, the drum grid and flags 0, 7 and 8 only.
    LaneEditorCapabilities capabilitiesForTrackType (std::optional<int> type)
    {
        constexpr int sub808LowestNote = 24;
        constexpr int sub808HighestNote = 84;

        const bool is808 = type.has_value() && *type == LaneType::Sub808;
        LaneEditorCapabilities capabilities;

        for (size_t i = 0; i < capabilities.capabilityFlags.size(); ++i)
        {
            const bool sharedFlag = i == 7 || i == 8; // set for every lane
            capabilities.capabilityFlags[i] = sharedFlag || (is808 ? i != 0 : i == 0);
        }

        capabilities.minNote = is808 ? sub808LowestNote : 0;
        capabilities.maxNote = is808 ? sub808HighestNote : 127;
        capabilities.editorKind = is808 ? LaneEditorKind::Sub808PianoRoll : LaneEditorKind::DrumGrid;
        return capabilities;
    }

    RuntimeLaneLayoutEntry* RuntimeLaneProfile::findLane (const juce::String& laneId)
    {
        return findLaneIn (*this, laneId);
    }

    const RuntimeLaneLayoutEntry* RuntimeLaneProfile::findLane (const juce::String& laneId) const
    {
        return findLaneIn (*this, laneId);
    }

    // The id is built from the kind name and not the display name, so a changed kind name changes
    // the id that findLane has to match exactly.
    juce::String registryLaneId (int type)
    {
        return "registry:" + laneKindName (type);
    }

    RuntimeLaneProfile runtimeLaneRegistry()
    {
        RuntimeLaneProfile profile;
        profile.lanes.reserve (laneTypeTable().size());

        for (const auto& row : laneTypeTable())
        {
            const auto* traits = findRegistryTraits (row.type);
            // The traits are read right below, so a type added to laneTypeTable needs its own row
            // in registryTraits.
            jassert (traits != nullptr);

            RuntimeLaneLayoutEntry entry;
            entry.laneId = registryLaneId (row.type);
            entry.laneName = row.displayName;
            entry.groupName = traits->groupName;
            entry.dependencyName = traits->dependencyName;
            entry.generationPriority = traits->generationPriority;
            entry.isCore = traits->isCore;
            entry.isVisibleInEditor = true;
            entry.enabledByDefault = row.enabledByDefault;
            entry.supportsDragExport = true;
            entry.isGhostTrack = row.isGhostTrack;
            entry.defaultMidiNote = row.defaultMidiNote;
            entry.isRuntimeRegistryLane = true;
            entry.runtimeTrackType = row.type;
            entry.capabilities = capabilitiesForTrackType (row.type);
            profile.lanes.push_back (std::move (entry));
        }

        return profile;
    }

    LaneTrack makeDefaultTrackForLane (const RuntimeLaneLayoutEntry& entry)
    {
        jassert (entry.runtimeTrackType.has_value());

        LaneTrack track;
        // The entry must be typed; buildTracksForLaneProfile filters for that before it calls.
        track.type = entry.runtimeTrackType.value_or (track.type);
        track.laneId = entry.laneId;
        track.runtimeTrackType = entry.runtimeTrackType;
        track.enabled = entry.enabledByDefault;
        return track;
    }

    std::vector<LaneTrack> buildTracksForLaneProfile (const RuntimeLaneProfile& profile)
    {
        std::vector<LaneTrack> tracks;
        tracks.reserve (profile.lanes.size());

        for (const auto& entry : profile.lanes)
            if (entry.runtimeTrackType.has_value())
                tracks.push_back (makeDefaultTrackForLane (entry));

        return tracks;
    }
} // namespace dsg
