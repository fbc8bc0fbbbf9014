/*
 * Pins the built-in lane registry and the functions that work from a lane's type number. The first
 * test fixes the full table, and later ones lean on it: tracks are built from the registry
 * profile, and a registry row is copied into a hand-made profile. A type number leads to a lane
 * id, a set of capabilities and a track, while a lane without a type still has drum capabilities
 * but yields no track. Lookup by id is tested on a profile of its own.
 */
#include "model/RuntimeLaneLayout.h"

#include <gtest/gtest.h>

namespace dsg
{
    TEST (ModelLayout, RegistryBuildsTheBuiltInLanesInTableOrder)
    {
        struct Lane
        {
            const char* id;
            const char* name;
            const char* group;
            const char* dependency;
            int priority;
            bool core;
            bool enabled;
            bool ghost;
            int note;
            int type;
        };

        // Row position and type number are different things: HatFX sits in row 1 but has type 9,
        // so every later drum row up to Perc is one or more places away from its type. The
        // dependency column holds a lane name such as "HiHat", not a registry id.
        const Lane expected[] {
            { "registry:HiHat", "HiHat", "Hats", "", 86, true, true, false, 42, 0 },
            { "registry:HatFX", "Hat Accent", "Hats", "HiHat", 56, false, false, true, 44, 9 },
            { "registry:OpenHat", "OpenHat", "Hats", "", 74, true, true, false, 46, 1 },
            { "registry:Snare", "Snare", "Snare", "", 92, true, true, false, 38, 2 },
            { "registry:Clap/GhostSnare", "Clap Ghost", "Snare", "Snare", 60, false, true, true, 39, 3 },
            { "registry:Kick", "Kick", "Kick", "", 96, true, true, false, 36, 4 },
            { "registry:GhostKick", "Kick Ghost", "Kick", "Kick", 58, false, true, true, 35, 5 },
            { "registry:Ride", "Ride", "Texture", "", 42, false, false, false, 51, 6 },
            { "registry:Cymbal", "Cymbal", "Texture", "", 38, false, false, false, 49, 7 },
            { "registry:Perc", "Perc", "Perc", "", 68, true, true, false, 50, 8 },
            { "registry:Sub808", "Sub808", "Bass", "Kick", 82, true, false, false, 34, 10 },
        };

        const auto profile = runtimeLaneRegistry();
        EXPECT_TRUE (profile.genre.isEmpty());
        EXPECT_TRUE (profile.substyle.isEmpty());
        // Must stop the test on a mismatch, because the loop below indexes the expected array by
        // the profile's size and an extra lane would read past its end.
        ASSERT_EQ (profile.lanes.size(), std::size (expected));

        for (size_t i = 0; i < profile.lanes.size(); ++i)
        {
            const auto& lane = profile.lanes[i];
            const auto& e = expected[i];
            SCOPED_TRACE (e.id);
            EXPECT_EQ (lane.laneId, e.id);
            EXPECT_EQ (lane.laneName, e.name);
            EXPECT_EQ (lane.groupName, e.group);
            EXPECT_EQ (lane.dependencyName, e.dependency);
            EXPECT_EQ (lane.generationPriority, e.priority);
            EXPECT_EQ (lane.isCore, e.core);
            EXPECT_EQ (lane.enabledByDefault, e.enabled);
            EXPECT_EQ (lane.isGhostTrack, e.ghost);
            EXPECT_EQ (lane.defaultMidiNote, e.note);
            EXPECT_EQ (lane.runtimeTrackType, e.type);
            EXPECT_TRUE (lane.isRuntimeRegistryLane);
            EXPECT_TRUE (lane.isVisibleInEditor);
            EXPECT_TRUE (lane.supportsDragExport);
            // Type 10 is the Sub808 row, the one lane here that gets the piano roll.
            EXPECT_EQ (lane.capabilities.editorKind, e.type == 10 ? LaneEditorKind::Sub808PianoRoll : LaneEditorKind::DrumGrid);
        }

        // The argument is a type, not a row: type 3 is the clap in row 4, whereas row 3 is Snare.
        // A number outside the table, such as 42, gives a fixed fallback id.
        EXPECT_EQ (registryLaneId (3), "registry:Clap/GhostSnare");
        EXPECT_EQ (registryLaneId (42), "registry:Unknown");
    }

    TEST (ModelLayout, CapabilitiesDependOnlyOnWhetherTheLaneIs808)
    {
        const auto sub808 = capabilitiesForTrackType (LaneType::Sub808);
        // Flags are compared by position, so reordering them breaks this test. Against the drum
        // set below, flag 0 is inverted, flags 7 and 8 are on in both, and the rest are on for
        // Sub808 alone.
        const bool sub808Flags[] { false, true, true, true, true, true, true, true, true, true, true };
        EXPECT_EQ (sub808.minNote, 24);
        EXPECT_EQ (sub808.maxNote, 84);
        EXPECT_EQ (sub808.editorKind, LaneEditorKind::Sub808PianoRoll);

        const bool drumFlags[] { true, false, false, false, false, false, false, true, true, false, false };

        for (size_t i = 0; i < std::size (sub808Flags); ++i)
            EXPECT_EQ (sub808.capabilityFlags[i], sub808Flags[i]) << "flag " << i;

        // No type, a known drum type and an unknown number must all end in the same drum
        // capabilities, so an unrecognised type is not an error.
        for (const auto type : { std::optional<int> {}, std::optional<int> { LaneType::Kick }, std::optional<int> { 99 } })
        {
            const auto drum = capabilitiesForTrackType (type);
            EXPECT_EQ (drum.minNote, 0);
            EXPECT_EQ (drum.maxNote, 127);
            EXPECT_EQ (drum.editorKind, LaneEditorKind::DrumGrid);

            for (size_t i = 0; i < std::size (drumFlags); ++i)
                EXPECT_EQ (drum.capabilityFlags[i], drumFlags[i]) << "flag " << i;
        }

        // A fresh entry carries the capabilities of an untyped lane.
        EXPECT_EQ (RuntimeLaneLayoutEntry {}.capabilities.capabilityFlags, capabilitiesForTrackType (std::nullopt).capabilityFlags);
    }

    TEST (ModelLayout, TracksAreBuiltForTypedLanesOnly)
    {
        const auto tracks = buildTracksForLaneProfile (runtimeLaneRegistry());
        // Equal sizes let the loop compare track i with table entry i, which also fixes the order
        // of the tracks.
        ASSERT_EQ (tracks.size(), laneTypeTable().size());

        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const auto type = laneTypeTable()[i].type;
            // These are the four registry rows whose enabled column is false. Sub808 is among them
            // although it is a core lane, so core does not imply enabled.
            const bool startsDisabled = type == LaneType::HatFX || type == LaneType::Ride || type == LaneType::Cymbal || type == LaneType::Sub808;
            EXPECT_EQ (tracks[i].type, type);
            EXPECT_EQ (tracks[i].runtimeTrackType, type);
            EXPECT_EQ (tracks[i].laneId, registryLaneId (type));
            EXPECT_EQ (tracks[i].enabled, ! startsDisabled) << laneKindName (type);
        }

        RuntimeLaneProfile mixed;
        // Lanes 0 and 2 get an id but no type, so they are skipped without leaving gaps. Registry
        // row 5 is Kick, which becomes the single track at index 0.
        mixed.lanes.resize (3);
        mixed.lanes[0].laneId = "custom:a";
        mixed.lanes[1] = runtimeLaneRegistry().lanes[5];
        mixed.lanes[2].laneId = "custom:b";
        const auto one = buildTracksForLaneProfile (mixed);
        ASSERT_EQ (one.size(), 1u);
        EXPECT_EQ (one[0].type, LaneType::Kick);
    }

    TEST (ModelLayout, FindLaneReturnsTheFirstExactMatch)
    {
        // Ids may repeat within a profile, and then the earlier lane wins. Matching is
        // case-sensitive, so "custom:X" finds lane 2 rather than lane 0.
        RuntimeLaneProfile profile;
        profile.lanes.resize (3);
        profile.lanes[0].laneId = "custom:x";
        profile.lanes[0].laneName = "first";
        profile.lanes[1].laneId = "custom:x";
        profile.lanes[1].laneName = "second";
        profile.lanes[2].laneId = "custom:X";

        ASSERT_NE (profile.findLane ("custom:x"), nullptr);
        EXPECT_EQ (profile.findLane ("custom:x")->laneName, "first");
        // Comparing addresses shows that the result points into the profile's own lanes and is not
        // a copy.
        EXPECT_EQ (profile.findLane ("custom:X"), &profile.lanes[2]);
        EXPECT_EQ (profile.findLane ("custom:y"), nullptr);
    }
} // namespace dsg
