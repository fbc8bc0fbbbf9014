/*
 * Checks how a sound target that may be out of date is matched to the lanes and tracks a project
 * has now. Both tests start from reboundProject: the first resolves a table of targets and reads
 * the layer behind each, the second derives a target from the selected track index. Each sound
 * layer has its own pan, so one number shows which layer was reached.
 */
#include "processor/SoundTargets.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // An empty type makes a custom lane, one that stands for no built-in lane type.
        RuntimeLaneLayoutEntry entry (const juce::String& laneId, std::optional<int> type)
        {
            RuntimeLaneLayoutEntry lane;
            lane.laneId = laneId;
            lane.runtimeTrackType = type;
            return lane;
        }

        // An empty laneId leaves the track without a lane behind it, so it can be reached by type
        // only.
        LaneTrack track (int type, const juce::String& laneId, float pan)
        {
            LaneTrack t;
            t.type = type;
            t.laneId = laneId;
            t.sound.pan = pan;
            return t;
        }

        // Lanes added, removed and re-bound: a Kick lane, a Snare lane that backs only the second Snare
        // track, a custom lane, and an id that the layout holds twice (first without a lane type). The
        // pan of each layer tells the layers apart.
        PatternProject reboundProject()
        {
            // The order of both lists is part of the setup: an id is looked up by its first entry,
            // and the second test names tracks by their index.
            PatternProject project;
            project.runtimeLaneProfile.lanes = { entry ("lane:kick", LaneType::Kick),
                                                 entry ("lane:snare-b", LaneType::Snare),
                                                 entry ("custom:fx", std::nullopt),
                                                 entry ("dup", std::nullopt),
                                                 entry ("dup", LaneType::HiHat) };
            project.tracks = { track (LaneType::Snare, "", 0.1f),
                               track (LaneType::Snare, "lane:snare-b", 0.2f),
                               track (LaneType::Kick, "lane:kick", 0.3f),
                               track (LaneType::HiHat, "dup", 0.4f),
                               track (LaneType::Perc, "custom:fx", 0.5f) };
            // The only negative pan, so a fall back to the global layer cannot be taken for one of
            // the tracks, which run from 0.1 to 0.5.
            project.globalSound.pan = -0.5f;
            return project;
        }

        // Sets the fields directly, which also allows combinations such as a lane id without a
        // type.
        SoundTargetDescriptor laneTarget (const juce::String& laneId, std::optional<int> type)
        {
            SoundTargetDescriptor target;
            target.kind = SoundTargetDescriptor::lane;
            target.laneId = laneId;
            target.laneTrackType = type;
            return target;
        }

        // Takes the kind as a plain number, so that values outside the known kinds, such as 5 and
        // -1, can be tried.
        SoundTargetDescriptor trackTarget (int kind, std::optional<int> type)
        {
            SoundTargetDescriptor target;
            target.kind = kind;
            target.trackType = type;
            return target;
        }
    } // namespace

    TEST (SoundTargets, ResolveTurnsEachTargetIntoTheBestOneThatStillExists)
    {
        const auto project = reboundProject();
        // A descriptor left at its defaults means the global layer.
        const SoundTargetDescriptor global;
        const auto kickLane = SoundTargetDescriptor::forLane ("lane:kick", LaneType::Kick);
        const auto snareLane = SoundTargetDescriptor::forLane ("lane:snare-b", LaneType::Snare);

        // A lane target that no longer fits is looked up by its type: first a lane of that type
        // which backs a track, then the type alone, and without a type the global layer. Snare
        // shows the preference for backed tracks: the second track, 0.2, is chosen over the first,
        // 0.1.
        const struct
        {
            const char* what;
            SoundTargetDescriptor target;
            SoundTargetDescriptor resolved;
            // Can be the global pan even when the resolved target is not global: Ride stays a
            // track target, but as no Ride track exists its layer is the global one, -0.5.
            float layerPan;
        } rows[] = {
            { "global", global, global, -0.5f },
            { "global with leftovers", []
              { auto t = laneTarget ("lane:kick", LaneType::Kick); t.kind = 0; return t; }(),
              global,
              -0.5f },
            { "an existing lane", kickLane, kickLane, 0.3f },
            { "a lane that has gone, by type", laneTarget ("lane:gone", LaneType::Kick), kickLane, 0.3f },
            { "a gone lane of a type without a backed track", laneTarget ("lane:gone", LaneType::Perc), SoundTargetDescriptor::forTrack (LaneType::Perc), 0.5f },
            { "a gone lane of a type without any track", laneTarget ("lane:gone", LaneType::Ride), SoundTargetDescriptor::forTrack (LaneType::Ride), -0.5f },
            { "a gone lane without a type", laneTarget ("lane:gone", std::nullopt), global, -0.5f },
            { "a custom lane", laneTarget ("custom:fx", std::nullopt), global, -0.5f },
            { "the second Snare track backed", trackTarget (SoundTargetDescriptor::track, LaneType::Snare), snareLane, 0.2f },
            { "a track target promoted", trackTarget (SoundTargetDescriptor::track, LaneType::Kick), kickLane, 0.3f },
            { "kind 5 handled as track", trackTarget (5, LaneType::Kick), kickLane, 0.3f },
            { "kind -1 without a type", trackTarget (-1, std::nullopt), global, -0.5f },
            { "duplicate id, first entry untyped: lane", laneTarget ("dup", std::nullopt), global, -0.5f },
            { "duplicate id, first entry untyped: track", trackTarget (SoundTargetDescriptor::track, LaneType::HiHat), SoundTargetDescriptor::forTrack (LaneType::HiHat), 0.4f },
        };

        for (const auto& row : rows)
        {
            const auto resolved = resolveSoundTarget (project, row.target);
            EXPECT_EQ (resolved, row.resolved) << row.what;
            EXPECT_EQ (resolveSoundTarget (project, resolved), resolved) << row.what << " (resolving again changes nothing)";
            // Asks with the unresolved target on purpose: soundLayerForTarget has to reach the
            // right layer from an outdated target without the caller resolving it first.
            EXPECT_FLOAT_EQ (soundLayerForTarget (project, row.target).pan, row.layerPan) << row.what;
        }
    }

    TEST (SoundTargets, TheSoundModuleTrackGivesItsLaneItsTypeOrTheGlobalLayer)
    {
        // A copy that can be changed, since each row sets its own track index in it.
        auto project = reboundProject();

        // Valid indexes are 0 to 4, so -1 and 5 lie just outside and give the global target. A
        // lane target is expected only where the track's id leads to a lane with a type, as for
        // track 1; otherwise the track's own type is used.
        const struct
        {
            int index;
            SoundTargetDescriptor target;
        } rows[] = {
            { -1, {} },
            { 5, {} }, // one past the last track
            { 0, SoundTargetDescriptor::forTrack (LaneType::Snare) }, // no lane id
            { 1, SoundTargetDescriptor::forLane ("lane:snare-b", LaneType::Snare) },
            { 3, SoundTargetDescriptor::forTrack (LaneType::HiHat) }, // its id's first entry has no type
            { 4, SoundTargetDescriptor::forTrack (LaneType::Perc) }, // names a custom lane
        };

        for (const auto& row : rows)
        {
            // Only the index changes from row to row, so the rows do not depend on their order.
            project.soundModuleTrackIndex = row.index;
            EXPECT_EQ (soundModuleTrackTarget (project), row.target) << row.index;
        }
    }
} // namespace dsg
