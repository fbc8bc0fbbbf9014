/*
 * Builds the starting state of the Style Lab from a pattern project and fixes the order in which
 * runtime lanes are listed. initStyleLabState limits bars and tempo, summarises the notes and
 * turns each ordered runtime lane into a designer lane; a project without such lanes gets one
 * default lane per row of the lane type table. The group, dependency, priority and core rules by
 * lane type serve these default lanes, while lanes taken from the project keep their own values.
 * captureStyleLabDraft is separate and stores a project in a draft.
 */
#include "library/StyleLabState.h"

#include "model/LaneTypes.h"

#include <algorithm>
#include <set>

namespace dsg
{
    namespace
    {
        constexpr int minBars = 1;
        constexpr int maxBars = 16;
        constexpr int minTempo = 60;
        constexpr int maxTempo = 180;
        constexpr int tempoSpread = 6; // the range reaches this far on either side of the tempo
        constexpr int customLanePriority = 50;

        juce::String groupForType (int type)
        {
            switch (type)
            {
                case LaneType::HiHat:
                case LaneType::OpenHat:
                case LaneType::HatFX:
                    return "Hats";
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return "Snare";
                case LaneType::Kick:
                case LaneType::GhostKick:
                    return "Kick";
                case LaneType::Ride:
                case LaneType::Cymbal:
                    return "Texture";
                case LaneType::Perc:
                    return "Perc";
                case LaneType::Sub808:
                    return "Bass";
                default:
                    // A type above Sub808 is treated as a custom lane; any other unlisted value,
                    // such as a negative one, gets no group.
                    return type > LaneType::Sub808 ? "Custom" : "";
            }
        }

        // Names the lane that a lane of this type follows, for instance "Kick" for Sub808; an
        // empty text means that it depends on none.
        juce::String dependencyForType (int type)
        {
            switch (type)
            {
                case LaneType::ClapGhost:
                    return "Snare";
                case LaneType::GhostKick:
                case LaneType::Sub808:
                    return "Kick";
                case LaneType::HatFX:
                    return "HiHat";
                default:
                    return {};
            }
        }

        int priorityForType (int type)
        {
            // Indexed by lane type 0..10.
            static constexpr int priorities[] = { 86, 74, 92, 60, 96, 58, 42, 38, 68, 56, 82 };
            // The check guards the array access, so the table needs one entry for each built-in
            // type. Type 4 gives 96; type -1 lies outside the table and gives 50.
            return isBuiltInLaneType (type) ? priorities[type] : customLanePriority;
        }

        // Lists the exceptions, so a type not named here, custom ones included, counts as core.
        bool isCoreType (int type)
        {
            switch (type)
            {
                case LaneType::HatFX:
                case LaneType::ClapGhost:
                case LaneType::GhostKick:
                case LaneType::Ride:
                case LaneType::Cymbal:
                    return false;
                default:
                    return true;
            }
        }

        const LaneTrack* trackWithLaneId (const PatternProject& project, const juce::String& laneId)
        {
            for (const auto& track : project.tracks)
                if (track.laneId == laneId)
                    return &track;

            return nullptr;
        }
    } // namespace

    // Each call makes a new random id, so default lanes built twice for the same type do not share
    // one.
    juce::String newStyleLabLaneId()
    {
        return juce::Uuid().toString();
    }

    // Lanes named in runtimeLaneOrder come first, then the remaining ones in layout order. With
    // the order b, x, b and the layout a, b, c the result is b, a, c: x has no entry and the
    // second b is already taken. The pointers are borrowed from the project, which must outlive
    // them with its lane list unchanged.
    std::vector<const RuntimeLaneLayoutEntry*> orderedRuntimeLanes (const PatternProject& project)
    {
        const auto& lanes = project.runtimeLaneProfile.lanes;
        std::vector<const RuntimeLaneLayoutEntry*> result;
        std::set<juce::String> taken;

        for (const auto& laneId : project.runtimeLaneOrder)
        {
            if (taken.count (laneId) != 0)
                continue;

            if (const auto* entry = project.runtimeLaneProfile.findLane (laneId))
            {
                result.push_back (entry);
                taken.insert (laneId);
            }
        }

        for (const auto& entry : lanes)
        {
            // The id is checked here too, so of several layout entries with the same id one is
            // returned.
            if (taken.count (entry.laneId) == 0)
            {
                result.push_back (&entry);
                taken.insert (entry.laneId);
            }
        }

        return result;
    }

    juce::String summariseReferenceNotes (const PatternProject& project)
    {
        size_t notes = 0;
        size_t tagged = 0;

        // Generic because the 808 notes and the ordinary notes are lists of different types.
        const auto count = [&notes, &tagged] (const auto& list)
        {
            notes += list.size();

            for (const auto& note : list)
                if (note.semanticRole.isNotEmpty())
                    ++tagged;
        };

        for (const auto& track : project.tracks)
        {
            if (track.type == LaneType::Sub808)
                count (sub808NotesOfTrack (track));
            else
                count (track.notes);
        }

        // The lane figure is the size of the layout, not the number of tracks. A result reads "12
        // notes, 3 tagged, 11 lanes".
        return juce::String ((juce::int64) notes) + " notes, " + juce::String ((juce::int64) tagged) + " tagged, "
               + juce::String ((juce::int64) project.runtimeLaneProfile.lanes.size()) + " lanes";
    }

    StyleLabDesignerLane designerLaneFromRuntimeEntry (const PatternProject& project, const RuntimeLaneLayoutEntry& entry)
    {
        StyleLabDesignerLane lane;
        // An entry without an id gets a new one, so the designer lane can still be told apart from
        // the others.
        lane.id = entry.laneId.isNotEmpty() ? entry.laneId : newStyleLabLaneId();
        lane.laneName = entry.laneName;
        lane.groupName = entry.groupName;
        lane.dependencyName = entry.dependencyName;
        lane.generationPriority = entry.generationPriority;
        lane.isCore = entry.isCore;

        const auto* track = trackWithLaneId (project, entry.laneId);
        // The track's current switch wins over the layout default, which applies when no track has
        // this lane id.
        lane.enabled = track != nullptr ? track->enabled : entry.enabledByDefault;
        lane.isRuntimeRegistryLane = entry.isRuntimeRegistryLane;
        lane.runtimeTrackType = entry.runtimeTrackType;
        return lane;
    }

    StyleLabDesignerLane defaultDesignerLaneForType (int laneType)
    {
        StyleLabDesignerLane lane;
        lane.id = newStyleLabLaneId();

        // A type without a table row leaves the name at its default; the other fields are still
        // filled in.
        if (const auto* row = getLaneTypeInfo (laneType))
            lane.laneName = row->displayName;

        lane.groupName = groupForType (laneType);
        lane.dependencyName = dependencyForType (laneType);
        lane.generationPriority = priorityForType (laneType);
        lane.isCore = isCoreType (laneType);
        lane.enabled = true;
        lane.isRuntimeRegistryLane = true;
        lane.runtimeTrackType = laneType;
        return lane;
    }

    StyleLabState initStyleLabState (const PatternProject& project, const juce::String& genre, const juce::String& substyle, int bars, int bpm)
    {
        StyleLabState state;
        state.genre = genre.isNotEmpty() ? genre : juce::String ("Dust Groove");
        state.substyle = substyle.isNotEmpty() ? substyle : juce::String ("Classic");
        // A bar count of zero or less falls back to the project's phrase length, and the result is
        // limited to 1..16. So 0 with a phrase of 8 gives 8, and 32 gives 16.
        state.bars = juce::jlimit (minBars, maxBars, bars > 0 ? bars : std::max (project.phraseLengthBars, minBars));
        state.referencePriority = 50;
        state.notesSummary = summariseReferenceNotes (project);

        // The tempo is limited before the range is spread around it, which keeps both ends within
        // 60..180. A bpm of 62 gives 60 to 68, and 300 becomes 180 and gives 174 to 180.
        const auto tempo = juce::jlimit (minTempo, maxTempo, bpm);
        state.tempoMin = std::max (tempo - tempoSpread, minTempo);
        state.tempoMax = std::max (std::min (tempo + tempoSpread, maxTempo), state.tempoMin);

        for (const auto* entry : orderedRuntimeLanes (project))
            state.designerLanes.push_back (designerLaneFromRuntimeEntry (project, *entry));

        // Runs when the project yields no runtime lanes, so the designer starts with the built-in
        // table instead of an empty list.
        if (state.designerLanes.empty())
            for (const auto& row : laneTypeTable())
                state.designerLanes.push_back (defaultDesignerLaneForType (row.type));

        return state;
    }

    // A new capture replaces the earlier project. The flags are set after the assignment, so an
    // exception while assigning leaves them as they were.
    void captureStyleLabDraft (StyleLabDraftState& draft, const PatternProject& project)
    {
        draft.project = project;
        draft.hasCapture = true;
        draft.hasUnsavedChanges = true;
    }
} // namespace dsg
