/*
 * Checks the substyle catalogue: how a genre and an index select an entry, how a lane type selects
 * a slot inside it, and how entries differ from the base table they start from. Lookups return
 * references into the catalogue and fall back to an existing entry or slot for numbers out of
 * range, so callers need no range check of their own. The name lists must keep the order of the
 * catalogue, because a position in a list serves as the substyle index.
 */
#include "generation/SubstyleCatalogue.h"

#include <gtest/gtest.h>

using namespace dsg;

TEST (GenerationCatalogue, GetSubstyleClampsGenreAndIndex)
{
    struct Case
    {
        int genre, index;
        const char* name;
        int catalogueGenre;
    };

    // The two numbers are treated differently. An index goes to the nearest end, so 9 in genre 1
    // gives the last of its seven entries, while an unknown genre falls back to genre 0 rather
    // than to the nearest one: 7 gives Jazzy from genre 0, not the Drill entry.
    for (const auto& c : { Case { 1, 9, "HardcoreRap", 1 },
                           Case { 2, -3, "ATLClassic", 2 },
                           Case { 7, 2, "Jazzy", 0 },
                           Case { -1, 0, "Classic", 0 },
                           Case { 3, 5, "Main", 3 },
                           Case { 0, 5, "LofiRap", 0 } })
    {
        const auto& entry = getSubstyle (c.genre, c.index);
        EXPECT_EQ (entry.name, c.name) << c.genre << "/" << c.index;
        EXPECT_EQ (entry.genre, c.catalogueGenre);
    }
}

TEST (GenerationCatalogue, NameListsFollowTheCatalogues)
{
    struct Case
    {
        juce::StringArray names;
        int genre;
        int size;
    };

    for (const auto& c : { Case { dustgrooveSubstyleNames(), 0, 6 }, Case { rapSubstyleNames(), 1, 7 }, Case { trapSubstyleNames(), 2, 6 }, Case { drillSubstyleNames(), 3, 1 } })
    {
        ASSERT_EQ (c.names.size(), c.size);
        ASSERT_EQ (static_cast<int> (substyleCatalogueOf (c.genre).size()), c.size);

        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ (c.names[i], getSubstyle (c.genre, i).name);
    }

    EXPECT_EQ (rapSubstyleNames()[2], "DirtySouthClassic");
    EXPECT_EQ (trapSubstyleNames()[4], "MemphisTrap");
}

TEST (GenerationCatalogue, LaneProfileSlotsFollowTheSlotTable)
{
    const auto& entry = getSubstyle (0, 0);
    const auto* hiHat = &entry.lanes[slotHiHat];

    // Types outside 1..10 (custom lanes included) read the HiHat profile, never past the table.
    for (int type : { 0, 11, -5, 1000 })
        EXPECT_EQ (&laneProfileForKind (entry, type), hiHat) << type;

    // Slots do not follow the type numbers: type 9 reads slot 1, type 10 slot 7 and type 6 slot 8.
    // Indexing lanes directly by type would pick the wrong profile.
    EXPECT_EQ (&laneProfileForKind (entry, 9), &entry.lanes[1]);
    EXPECT_EQ (&laneProfileForKind (entry, 10), &entry.lanes[7]);
    EXPECT_EQ (&laneProfileForKind (entry, 6), &entry.lanes[8]);
    EXPECT_EQ (laneSlotOf (1), slotOpenHat);
}

TEST (GenerationCatalogue, EntriesApplyTheirChangesToTheBaseTable)
{
    // An entry states only what differs from the base, so an edit to the base table reaches each
    // substyle that does not change that field.
    const auto& classic = getSubstyle (0, 0);
    EXPECT_FLOAT_EQ (laneProfileForKind (classic, 3).volume, 0.58f);  // changed
    EXPECT_FLOAT_EQ (laneProfileForKind (classic, 3).timing, 1.0f);   // base
    EXPECT_FLOAT_EQ (laneProfileForKind (classic, 0).volume, 0.84f);  // base
    EXPECT_EQ (laneProfileForKind (classic, 9).roleTags[0], "off");

    EXPECT_TRUE (laneProfileForKind (getSubstyle (0, 2), 6).enabled);   // Jazzy turns the Ride on
    EXPECT_FALSE (laneProfileForKind (getSubstyle (0, 4), 1).enabled);  // RussianUnderground: OpenHat off
    EXPECT_FLOAT_EQ (laneProfileForKind (getSubstyle (2, 3), 0).density, 1.2f);

    for (int index : { 2, 3 }) // DirtySouthClassic, GermanStreetRap
    {
        const auto& sub = laneProfileForKind (getSubstyle (1, index), 10);
        EXPECT_FALSE (sub.enabled);
        EXPECT_EQ (sub.volume, 0.0f);
    }

    for (int index : { 1, 5 }) // WestCoast, RnBRap
        EXPECT_TRUE (laneProfileForKind (getSubstyle (1, index), 10).enabled);
}

TEST (GenerationCatalogue, DrillMainIsTheDrillBaseTable)
{
    // Genre 3 has this single entry, so any index given for it ends here.
    const auto& main = getSubstyle (3, 0);
    EXPECT_FLOAT_EQ (main.defaultBpm, 143.0f);
    EXPECT_EQ (main.bpmMin, 140);
    EXPECT_EQ (main.bpmMax, 146);
    EXPECT_FLOAT_EQ (laneProfileForKind (main, 10).sub808Activity, 0.94f);
    EXPECT_FLOAT_EQ (laneProfileForKind (main, 9).hatFxIntensity, 0.56f);
    EXPECT_FALSE (laneProfileForKind (main, 6).enabled);
    EXPECT_EQ (laneProfileForKind (main, 6).roleTags[2], "off");
}
