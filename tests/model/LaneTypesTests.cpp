/*
 * Fixes the lane type codes, the names given to them and the one table that describes them. Codes
 * are identities and not positions: the table has its own row order, so a row is found through
 * getLaneTypeInfo and not by indexing with the code. Unknown codes give the name "Unknown" or a
 * null pointer.
 */
#include "model/LaneTypes.h"

#include <gtest/gtest.h>

namespace dsg
{
    TEST (ModelLaneTypes, KindNamesFollowTheCodes)
    {
        // Kind names are not the display names of the table: code 9 is "HatFX" here but "Hat
        // Accent" there.
        const std::pair<int, const char*> cases[] {
            { 0, "HiHat" },
            { 1, "OpenHat" },
            { 2, "Snare" },
            { 3, "Clap/GhostSnare" },
            { 4, "Kick" },
            { 5, "GhostKick" },
            { 6, "Ride" },
            { 7, "Cymbal" },
            { 8, "Perc" },
            { 9, "HatFX" },
            { 10, "Sub808" },
            { 11, "Unknown" },
            { -1, "Unknown" },
            { 1000, "Unknown" },
        };

        for (const auto& [type, name] : cases)
            EXPECT_EQ (laneKindName (type), juce::String (name)) << "type " << type;
    }

    TEST (ModelLaneTypes, TableRowsStandInLaneOrderWithTheirNotesAndFlags)
    {
        struct Row
        {
            int type;
            const char* displayName;
            int note;
            bool enabled;
            bool ghost;
        };

        // HatFX has code 9 but stands in the second row, next to the other hats. The default
        // project's lanes and tracks are looked up by such positions elsewhere.
        const Row expected[] {
            { 0, "HiHat", 42, true, false },
            { 9, "Hat Accent", 44, false, true },
            { 1, "OpenHat", 46, true, false },
            { 2, "Snare", 38, true, false },
            { 3, "Clap Ghost", 39, true, true },
            { 4, "Kick", 36, true, false },
            { 5, "Kick Ghost", 35, true, true },
            { 6, "Ride", 51, false, false },
            { 7, "Cymbal", 49, false, false },
            { 8, "Perc", 50, true, false },
            { 10, "Sub808", 34, false, false },
        };

        const auto& table = laneTypeTable();
        // The loop indexes both lists, so differing sizes must stop the test here.
        ASSERT_EQ (table.size(), std::size (expected));

        for (size_t i = 0; i < table.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (table[i].type, expected[i].type);
            EXPECT_EQ (table[i].displayName, juce::String (expected[i].displayName));
            EXPECT_EQ (table[i].defaultMidiNote, expected[i].note);
            EXPECT_EQ (table[i].enabledByDefault, expected[i].enabled);
            EXPECT_EQ (table[i].isGhostTrack, expected[i].ghost);
            EXPECT_TRUE (table[i].supportsDragExport);
            EXPECT_TRUE (table[i].isVisibleInEditor);
        }
    }

    TEST (ModelLaneTypes, LookupPointsIntoTheOneTable)
    {
        const auto* info = getLaneTypeInfo (LaneType::HatFX);
        ASSERT_NE (info, nullptr);
        // Comparing addresses proves that the lookup returns the table's own row, not a copy.
        EXPECT_EQ (info, &laneTypeTable()[1]);
        EXPECT_EQ (info->displayName, "Hat Accent");

        EXPECT_EQ (getLaneTypeInfo (11), nullptr);
        EXPECT_EQ (getLaneTypeInfo (-1), nullptr);
    }
} // namespace dsg
