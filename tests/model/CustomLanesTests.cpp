/*
 * Checks how lanes are named, added, renamed and removed in a pattern project. A lane entry is
 * first built against the project, which settles its name and id, and addLane then stores it in
 * the layout, the lane order and, if it has a track type, the track list. The tests compare these
 * three lists after each kind of edit, since they must agree on ids. Because an entry depends on
 * the lanes already present, it has to be built after the previous one was added.
 */
#include "model/CustomLanes.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Searches the order list alone, so a test can tell an id left in the order from a lane
        // left in the layout.
        bool orderHolds (const PatternProject& project, const juce::String& laneId)
        {
            return std::find (project.runtimeLaneOrder.begin(), project.runtimeLaneOrder.end(), laneId) != project.runtimeLaneOrder.end();
        }
    } // namespace

    TEST (ModelCustomLanes, SlugsKeepLettersAndDigitsAndCollapseTheRest)
    {
        // Letters are lowercased, a run of other characters becomes one hyphen, and hyphens at
        // either end are dropped. "--Big  Room--Clap" loses its leading pair and its double space
        // shrinks to one hyphen. If nothing remains, "lane" stands in, so an id has text after its
        // prefix.
        const std::pair<const char*, const char*> cases[] {
            { "Shaker #2", "custom:shaker-2" },
            { "  Shaker #2  ", "custom:shaker-2" },
            { "#!?", "custom:lane" },
            { "", "custom:lane" },
            { "--Big  Room--Clap", "custom:big-room-clap" },
            { "Kick", "custom:kick" },
        };

        for (const auto& [name, slug] : cases)
            EXPECT_EQ (slugifyLaneName (name), juce::String (slug)) << name;

        // An accented letter stays when the platform counts it as a letter.
        const auto accented = juce::String::fromUTF8 ("Caf\xc3\xa9");
        // When the character does not count as a letter it acts as a trailing separator, which is
        // dropped and leaves "caf". Asking JUCE here keeps the test valid on either kind of
        // platform.
        const auto expected = juce::CharacterFunctions::isLetterOrDigit (accented.getLastCharacter())
                                  ? juce::String::fromUTF8 ("custom:caf\xc3\xa9")
                                  : juce::String ("custom:caf");
        EXPECT_EQ (slugifyLaneName (accented), expected);
    }

    TEST (ModelCustomLanes, EmptyNamesBecomeNumberedCustomLanes)
    {
        auto project = makeDefaultPatternProject();
        const auto tracksBefore = project.tracks.size();

        // The second entry has to see the first one in the project, otherwise both would get the
        // same name and id.
        EXPECT_TRUE (project.addLane (makeCustomLaneEntry (project, "")));
        EXPECT_TRUE (project.addLane (makeCustomLaneEntry (project, "   ")));

        const auto& lanes = project.runtimeLaneProfile.lanes;
        // Eleven built-in lanes come first, so the two new ones sit at indexes 11 and 12.
        ASSERT_EQ (lanes.size(), 13u);
        EXPECT_EQ (lanes[11].laneName, "Custom Lane");
        EXPECT_EQ (lanes[11].laneId, "custom:custom-lane");
        EXPECT_EQ (lanes[12].laneName, "Custom Lane 2");
        EXPECT_EQ (lanes[12].laneId, "custom:custom-lane-2");
        EXPECT_EQ (project.runtimeLaneOrder.back(), "custom:custom-lane-2");
        EXPECT_EQ (project.tracks.size(), tracksBefore); // custom lanes have no track

        const auto& custom = lanes[11];
        EXPECT_EQ (custom.groupName, "Custom");
        EXPECT_EQ (custom.generationPriority, 50);
        EXPECT_FALSE (custom.isCore);
        EXPECT_FALSE (custom.supportsDragExport);
        EXPECT_FALSE (custom.isRuntimeRegistryLane);
        // Having no track type is what leaves a custom lane without a track.
        EXPECT_FALSE (custom.runtimeTrackType.has_value());
        EXPECT_EQ (custom.capabilities.editorKind, LaneEditorKind::DrumGrid);
    }

    TEST (ModelCustomLanes, NamesCompareIgnoringCaseAndIdsExactly)
    {
        auto project = makeDefaultPatternProject();
        project.addLane (makeCustomLaneEntry (project, "Custom Lane"));
        // The name clashes with "Custom Lane" when case is ignored and gets a 2, keeping its own
        // spelling. The slug is lowercase in both cases, so the id clashes exactly and gets -2.
        project.addLane (makeCustomLaneEntry (project, "custom lane"));
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneName, "custom lane 2");
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneId, "custom:custom-lane-2");

        // The id is chosen from the name before the name is made unique.
        project.addLane (makeCustomLaneEntry (project, "Kick"));
        // The built-in lane already holds the name "Kick" but its id is "registry:Kick", so
        // "custom:kick" is still free and needs no number.
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneName, "Kick 2");
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneId, "custom:kick");

        // Ids that differ in case are different ids: "registry:Kick" is taken and gets a suffix,
        // while "registry:kick" is free.
        EXPECT_EQ (makeCustomLaneId (project, "registry:Kick"), "registry:Kick-2");
        EXPECT_EQ (makeCustomLaneId (project, "registry:kick"), "registry:kick");
        EXPECT_EQ (makeCustomLaneId (project, ""), "custom:lane");
        // The blanks are trimmed first; "Kick" and "Kick 2" are both taken by now, so the next
        // free number is 3.
        EXPECT_EQ (makeUniqueCustomLaneName (project, " KICK "), "KICK 3");
    }

    TEST (ModelCustomLanes, RemovedBuiltInLaneComesBackFromTheRegistry)
    {
        auto project = makeDefaultPatternProject();
        EXPECT_TRUE (project.getMissingLaneTypes().empty());

        EXPECT_TRUE (project.removeLane ("registry:Ride"));
        EXPECT_EQ (project.getMissingLaneTypes(), std::vector<int> { LaneType::Ride });
        EXPECT_FALSE (orderHolds (project, "registry:Ride"));
        // Removing a built-in lane takes its track along, leaving ten of eleven.
        ASSERT_EQ (project.tracks.size(), 10u);

        project.runtimeLaneOrder.push_back ("registry:Ride"); // a stale id left in the order
        // The stale id has to be cleared before the new one goes in, or the lane would be listed
        // twice. The restored lane goes to the end of the layout, not back to its former place.
        EXPECT_TRUE (project.addRegistryLane (LaneType::Ride));

        const auto& ride = project.runtimeLaneProfile.lanes.back();
        EXPECT_EQ (ride.laneId, "registry:Ride");
        EXPECT_EQ (ride.laneName, "Ride");
        EXPECT_EQ (ride.generationPriority, 42);
        EXPECT_EQ (ride.groupName, "Texture");
        EXPECT_TRUE (ride.isRuntimeRegistryLane);
        EXPECT_EQ (std::count (project.runtimeLaneOrder.begin(), project.runtimeLaneOrder.end(), "registry:Ride"), 1);
        EXPECT_EQ (project.runtimeLaneOrder.back(), "registry:Ride");

        ASSERT_EQ (project.tracks.size(), 11u);
        EXPECT_EQ (project.tracks.back().type, LaneType::Ride);
        EXPECT_EQ (project.tracks.back().laneId, "registry:Ride");
        // Ride is disabled by default in the lane type table, and the fresh track follows that.
        EXPECT_FALSE (project.tracks.back().enabled);
        EXPECT_TRUE (project.getMissingLaneTypes().empty());

        // The codes run from 0 to 10, so 11 and -1 lie just outside and are refused.
        EXPECT_FALSE (project.addRegistryLane (11));
        EXPECT_FALSE (findRegistryLane (-1).has_value());
    }

    TEST (ModelCustomLanes, TypedEntryTakesTheRegistryFlagsAndAFreshTrack)
    {
        auto project = makeDefaultPatternProject();

        RuntimeLaneLayoutEntry entry;
        entry.runtimeTrackType = LaneType::Sub808;
        entry.laneName = "Second Bass";
        // Priority and core flag are deliberately unlike the registry's 82 and true, to show that
        // the registry wins while the given name is kept.
        entry.generationPriority = 1;
        entry.isCore = false;
        project.addLane (entry);

        // This reference points into the lane vector and may dangle after the next addLane, so it
        // is read before that call.
        const auto& added = project.runtimeLaneProfile.lanes.back();
        EXPECT_EQ (added.laneId, "registry:Sub808-2"); // the registry id was taken
        EXPECT_EQ (added.laneName, "Second Bass");
        EXPECT_EQ (added.groupName, "Bass");
        EXPECT_EQ (added.dependencyName, "Kick");
        EXPECT_EQ (added.generationPriority, 82);
        EXPECT_TRUE (added.isCore);
        EXPECT_EQ (added.defaultMidiNote, 34);
        EXPECT_EQ (added.capabilities.editorKind, LaneEditorKind::Sub808PianoRoll);
        EXPECT_EQ (project.tracks.back().laneId, "registry:Sub808-2");
        EXPECT_EQ (project.tracks.back().type, LaneType::Sub808);

        // The order is shorter than the layout: the new id goes to its end.
        project.runtimeLaneOrder.resize (3);
        project.addLane (makeCustomLaneEntry (project, "Shaker"));
        EXPECT_EQ (project.runtimeLaneOrder.size(), 4u);
        EXPECT_EQ (project.runtimeLaneOrder.back(), "custom:shaker");

        // An unknown type falls back to its kind name.
        RuntimeLaneLayoutEntry odd;
        // The entry still gets a track, because a type is set even though the lane table has no
        // such code.
        odd.runtimeTrackType = 77;
        project.addLane (odd);
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneName, "Unknown");
        EXPECT_EQ (project.runtimeLaneProfile.lanes.back().laneId, "custom:unknown");
        EXPECT_EQ (project.tracks.back().type, 77);
    }

    TEST (ModelCustomLanes, InsertsTheIdAtTheLayoutPosition)
    {
        auto project = makeDefaultPatternProject();
        // With the order unlike the layout, the insert position has to come from the new lane's
        // layout index.
        std::reverse (project.runtimeLaneOrder.begin(), project.runtimeLaneOrder.end());
        project.runtimeLaneOrder.push_back ("custom:stale");
        project.runtimeLaneOrder.push_back ("custom:other");

        // The old "custom:stale" is dropped, leaving 12 ids. The new lane has layout index 11, so
        // its id goes in there and pushes "custom:other" to 12.
        project.addLane (makeCustomLaneEntry (project, "Stale"));

        ASSERT_EQ (project.runtimeLaneOrder.size(), 13u);
        EXPECT_EQ (project.runtimeLaneOrder[11], "custom:stale");
        EXPECT_EQ (project.runtimeLaneOrder[12], "custom:other");
    }

    TEST (ModelCustomLanes, RenameAndRemoveReportWhetherTheyChangedAnything)
    {
        auto project = makeDefaultPatternProject();
        project.addLane (makeCustomLaneEntry (project, "Shaker"));
        const auto tracksBefore = project.tracks.size();

        // An unchanged name, a blank name, an empty id and an unknown id are all refused with
        // false.
        EXPECT_FALSE (project.renameLane ("custom:shaker", "Shaker"));
        EXPECT_FALSE (project.renameLane ("custom:shaker", "   "));
        EXPECT_FALSE (project.renameLane ("", "Tamb"));
        EXPECT_FALSE (project.renameLane ("custom:missing", "Tamb"));
        EXPECT_TRUE (project.renameLane ("custom:shaker", "  Kick  ")); // not made unique
        EXPECT_EQ (project.runtimeLaneProfile.findLane ("custom:shaker")->laneName, "Kick");
        EXPECT_TRUE (project.renameLane ("registry:Snare", "Rim"));

        EXPECT_FALSE (project.removeLane (""));
        EXPECT_FALSE (project.removeLane ("custom:missing"));
        EXPECT_TRUE (project.removeLane ("custom:shaker"));
        // The custom lane had no track, so the track count stays; removing Kick below lowers it by
        // one.
        EXPECT_EQ (project.tracks.size(), tracksBefore);
        EXPECT_FALSE (orderHolds (project, "custom:shaker"));

        EXPECT_TRUE (project.removeLane ("registry:Kick"));
        EXPECT_EQ (project.runtimeLaneProfile.findLane ("registry:Kick"), nullptr);
        EXPECT_FALSE (orderHolds (project, "registry:Kick"));
        EXPECT_EQ (project.tracks.size(), tracksBefore - 1);
        EXPECT_EQ (project.getMissingLaneTypes(), std::vector<int> { LaneType::Kick });
    }
} // namespace dsg
