/*
 * Pins down the parts the substyle shapers share: hash and jitter, the swing offset, inserting a
 * note at a step, capping notes per bar and the micro offset. The number functions are compared
 * with tables of literal results, the two note editors with small tracks. The last test passes in
 * its own RapShaperFamily, whose rule returns the jitters instead of a real offset, so that their
 * ranges can be read.
 */
#include "RapTestSupport.h"

#include "engines/rap/RapShaperMachinery.h"

#include <gtest/gtest.h>

#include <set>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

// Values worked out by hand from the formulas (wrapping 32-bit products, shifts, unsigned modulo).
TEST (RapShaper, UnitHashAndJitterTables)
{
    struct UnitCase
    {
        std::uint32_t a, b, c, e, numerator;
    };

    // The result is a numerator over 2 to the power 24, so the listed values fit a float exactly.
    for (const auto& u : { UnitCase { 1, 0, 0, 1201, 12292523 }, UnitCase { 12345, 3, 14, 1371, 10367888 }, UnitCase { 999999, 15, 15, 1583, 16335620 }, UnitCase { 0, 0, 0, 0, 0 }, UnitCase { 4294967295u, 7, 2, 1741, 15736635 } })
        EXPECT_FLOAT_EQ (rapShaperUnitHash (u.a, u.b, u.c, u.e), (float) u.numerator / 16777216.0f) << u.a << " " << u.e;

    struct JitterCase
    {
        std::uint32_t a, b, c, e;
        int w, expected;
    };

    // A width of 0 or below gives 0. With width 8 the first row reaches -8, so the limit itself
    // belongs to the range.
    for (const auto& j : { JitterCase { 1104, 0, 2, 211, 8, -8 }, JitterCase { 13672, 2, 12, 261, 4, -3 }, JitterCase { 999999, 15, 15, 1583, 10, -4 }, JitterCase { 7, 0, 0, 0, 0, 0 }, JitterCase { 7, 0, 0, 0, -3, 0 }, JitterCase { 4294967295u, 1, 1, 1, 1, 0 }, JitterCase { 5, 5, 5, 5, 3, -1 } })
        EXPECT_EQ (rapShaperJitter (j.a, j.b, j.c, j.e, j.w), j.expected) << j.a << " w " << j.w;
}

TEST (RapShaper, SwingOffsetTable)
{
    // Both swings are clamped to the row's limits and blended by its weights; the part above 50 is
    // multiplied by 4.8 and held to the last two numbers. For 56 and 54 that is 0.48 * 56 + 0.52 *
    // 54 = 54.96, then 4.96 * 4.8 = 23.808. For 50 and 50 the clamped 51 and 52 give 7.296, which
    // the lower limit raises to 8.
    const RapShaperSwingRow eastCoast { 0.48f, 51.0f, 58.0f, 0.52f, 52.0f, 57.0f, 8, 34 };
    const RapShaperSwingRow westCoast { 0.46f, 52.0f, 61.0f, 0.54f, 54.0f, 60.0f, 18, 58 };
    const RapShaperSwingRow germanStreet { 0.58f, 50.0f, 56.0f, 0.42f, 50.5f, 54.0f, 3, 24 };

    struct Case
    {
        const RapShaperSwingRow* row;
        float project, record;
        int expected;
    };

    // 23.808 rounds to 24; 18.672 to 19; the project swing is clamped before it counts.
    for (const auto& c : { Case { &eastCoast, 56.0f, 54.0f, 24 }, Case { &eastCoast, 50.0f, 50.0f, 8 }, Case { &eastCoast, 75.0f, 57.0f, 34 }, Case { &westCoast, 50.0f, 55.5f, 19 }, Case { &westCoast, 75.0f, 55.5f, 39 }, Case { &germanStreet, 50.0f, 51.5f, 3 }, Case { &germanStreet, 70.0f, 51.5f, 20 } })
        EXPECT_EQ (rapShaperSwingOffset (*c.row, c.project, c.record), c.expected) << c.project << " / " << c.record;
}

TEST (RapShaper, UpsertKeepsLengthRoleAndLeavesNoRepeatedStepAndPitch)
{
    LaneTrack track;
    auto held = makeNote (40, 4, 4, 90, 0, false);
    held.semanticRole = "anchor";
    held.isSlide = true;
    track.notes = { held, makeNote (38, 4, 1, 50, 0, false), makeNote (38, 9, 1, 50, 0, false) };

    // The first note on step 4 changes from pitch 40 to 38, which makes it equal in step and pitch
    // to the second one; that one has to go, so three notes become two.
    upsertNoteAtStep (track, 38, 4, 100, 7, true);

    ASSERT_EQ (track.notes.size(), 2u);
    EXPECT_EQ (track.notes[0].length, 4);
    EXPECT_EQ (track.notes[0].semanticRole, "anchor");
    EXPECT_TRUE (track.notes[0].isSlide);
    EXPECT_EQ (track.notes[0].pitch, 38);
    EXPECT_EQ (track.notes[0].velocity, 100);
    EXPECT_EQ (track.notes[0].microOffset, 7);
    EXPECT_TRUE (track.notes[0].isGhost);

    upsertNoteAtStep (track, 38, 12, 80, -2, false);
    ASSERT_EQ (track.notes.size(), 3u);
    EXPECT_EQ (track.notes[2], makeNote (38, 12, 1, 80, -2, false));
}

TEST (RapShaper, CapKeepsTheMostImportantPerBarAndTheLowerStepOnTies)
{
    LaneTrack track;
    track.type = LaneType::Perc;
    track.notes = { makeNote (50, 9, 1, 80, 0, false), makeNote (50, 3, 1, 80, 0, false), makeNote (50, 5, 1, 100, 0, false), makeNote (50, 20, 1, 70, 0, false), makeNote (50, 18, 1, 70, 0, false), makeNote (50, 40, 1, 127, 0, false) };

    // The arguments after the track are two bars, a cap of 2 and a cap of 1 for the last bar.
    rapShaperCapNotesPerBar (track, 2, 2, 1, [] (int, const NoteEvent& n)
                             { return n.velocity; });

    // Bar 0 keeps the loudest and the lower of the two equals; bar 1 (the last) the lower of its
    // equals; step 40 lies beyond the bars and goes.
    EXPECT_EQ (stepsOf (track.notes), (std::vector<int> { 3, 5, 18 }));
}

TEST (RapShaper, MicroOffsetWindowFollowsHumanizeAndTiming)
{
    // A rule that hands back both jitters, to see their ranges.
    const RapShaperFamily probe { { 0.48f, 51.0f, 58.0f, 0.52f, 52.0f, 57.0f, 8, 34 },
                                  { 5.0f, 3.0f, 1, 1, 8, 1103, 211, 1129, 223 },
                                  [] (int, const NoteEvent&)
                                  { return 0; },
                                  [] (int, int, bool, int j1, int j2, int)
                                  { return j1 * 100 + j2; } };

    struct Case
    {
        float amount;
        int window, half;
    };

    for (const auto& c : { Case { 0.0f, 1, 1 }, Case { 1.0f, 8, 4 } })
    {
        auto project = makeRapProject (0);
        project.settings.humanizeAmount = c.amount;
        project.settings.timingAmount = c.amount;
        std::set<int> j1s, j2s;

        // The many steps give the hash enough different inputs for both ends of the range to turn
        // up, which the exact checks below need.
        for (int step = 0; step < 256; ++step)
        {
            const auto packed = rapShaperMicroOffset (probe, LaneType::HiHat, makeNote (42, step, 1, 90, 0, false), project, 0);
            // The remainder keeps the sign of a negative number, hence the added 150: -804 gives
            // -4 + 150 = 146, then 46 - 50 = -4, and j1 is -800 / 100 = -8.
            const auto j2 = ((packed % 100) + 150) % 100 - 50;
            j1s.insert ((packed - j2) / 100);
            j2s.insert (j2);
        }

        EXPECT_EQ (*j1s.begin(), -c.window);
        EXPECT_EQ (*j1s.rbegin(), c.window);
        EXPECT_EQ (*j2s.begin(), -c.half);
        EXPECT_EQ (*j2s.rbegin(), c.half);
    }
}
