/*
 * Pins down the shapers that rebuild or thin generated lanes for LofiRap, RussianUnderground and
 * DustgrooveGold. A typical test makes a project from a fixed seed, plants notes the shaper must
 * discard or keep, runs it on a set of touched lane types and compares steps, velocities and
 * timing. The draws depend on seed, bar and position, so tests either use seeds with known draws
 * or call unitHash with the same arguments to derive the expected result. Steps count through the
 * whole pattern, 16 to a bar: step 27 is position 11 of bar 1.
 */
#include "DustgrooveFinishTestSupport.h"

#include <algorithm>

using namespace dsg;
using namespace dsg::finishtest;

namespace
{
    // Builds a bar's expected positions from a table row and an optional hit. Duplicates stay: {
    // 0, 10, 15 } with an extra 15 gives { 0, 10, 15, 15 }, so a caller whose row may already hold
    // the extra has to remove the repeat.
    std::vector<int> withExtra (std::vector<int> positions, bool extra, int position)
    {
        if (extra)
            positions.push_back (position);

        std::sort (positions.begin(), positions.end());
        return positions;
    }

    // Returns the first note on an absolute step, or null when there is none. The pointer leads
    // into the lane's own vector and is valid only until those notes change.
    const NoteEvent* noteAt (const LaneTrack& lane, int step)
    {
        const auto found = std::find_if (lane.notes.begin(), lane.notes.end(), [step] (const NoteEvent& n)
                                         { return n.step == step; });
        return found != lane.notes.end() ? &*found : nullptr;
    }
} // namespace

TEST (DustgrooveRebuildShapers, LofiRapFallbackGhostLandsOnStep59)
{
    // Seed 1: the ghost draws of bars 0..2 are at or above 0.22 and the last bar's at or above 0.54.
    auto project = finishProject (lofiRapIndex, 4, 1);
    auto& snare = laneIn (project, LaneType::Snare);
    // Neither planted note may survive: step 5 is absent from the result, and the old 59 has
    // velocity 100 and pitch 40 where the rebuilt ghost has 29 and 38. This tells a rebuild from a
    // filter.
    snare.notes = { hit (5, 100, 40), hit (59, 100, 40, true) };

    shapeLofiRapLanes (project, profileAt (lofiRapIndex), { LaneType::Snare });

    // Backbeats on 4 and 12 of four bars, plus the ghost at 3 * 16 + 11 = 59. No bar's own draw
    // yields a ghost with this seed, so it must come from the fallback.
    EXPECT_EQ (stepsOf (snare.notes), (std::vector<int> { 4, 12, 20, 28, 36, 44, 52, 59, 60 }));

    for (const auto& n : snare.notes)
    {
        // Every note carries the Snare lane note whatever the lane held; LofiRap snares run 78..108.
        EXPECT_EQ (n.pitch, 38);
        EXPECT_EQ (n.isGhost, n.step == 59);
        EXPECT_EQ (n.velocity, n.step == 59 ? 24 + 5 : n.step % 16 == 4 ? 78 + 9
                                                                        : 78 + 13);
        // The two windows do not overlap, so a ghost timed like a backbeat fails, and so does the
        // reverse.
        EXPECT_TRUE (n.step == 59 ? (n.microOffset >= -14 && n.microOffset <= 9) : (n.microOffset >= 10 && n.microOffset <= 26));
    }
}

// Seed 1 shows which chance applies: its draw of 0.262 misses the 0.22 of the earlier bars but
// falls below the 0.54 of the last bar, so a ghost appears.
TEST (DustgrooveRebuildShapers, LofiRapSingleBarGhostFollowsTheLastBarChance)
{
    struct Case
    {
        int seed;
        int ghostStep; // -1: none
    };

    // Bar draws 0.262, 0.439, 0.502 and one of 0.54 or more: a single bar is also the last bar,
    // and a lone bar never gets the fallback ghost.
    const Case cases[] { { 1, 11 }, { 3, 3 }, { 5, 15 }, { 2, -1 } };

    for (const auto& c : cases)
    {
        auto project = finishProject (lofiRapIndex, 1, c.seed);
        shapeLofiRapLanes (project, profileAt (lofiRapIndex), { LaneType::Snare });

        std::vector<int> ghosts;

        for (const auto& n : laneIn (project, LaneType::Snare).notes)
            if (n.isGhost)
                ghosts.push_back (n.step);

        EXPECT_EQ (ghosts, c.ghostStep < 0 ? std::vector<int> {} : std::vector<int> { c.ghostStep }) << c.seed;
    }
}

// Recomputes the shaper's choices from the same hash inputs: 881 and 891 pick the rows, 887 and
// 893 decide the extra hit on 15 of the last bar. A change to one of these numbers in the shaper
// has to be matched here.
TEST (DustgrooveRebuildShapers, LofiRapHatsAndKicksFollowTheirRowTables)
{
    const std::vector<std::vector<int>> hatRows { { 0, 2, 4, 8, 10, 12 }, { 0, 2, 4, 6, 8, 12, 14 }, { 0, 4, 6, 8, 10, 12 }, { 0, 2, 4, 8, 12, 14 }, { 0, 2, 4, 7, 8, 12, 14 }, { 0, 4, 8, 10, 12, 14 } };
    const std::vector<std::vector<int>> kickRows { { 0, 10 }, { 0, 8, 11 }, { 0, 3, 10 }, { 0, 6, 10, 14 }, { 0, 10, 15 }, { 0, 8, 14 } };
    const auto& profile = profileAt (lofiRapIndex);
    const auto& hatRange = profile.hatVelocity;

    for (int seed = 1; seed <= 40; ++seed)
    {
        constexpr int bars = 3;
        auto project = finishProject (lofiRapIndex, bars, seed);
        // No hat row holds 1 or 3 and no kick row holds 4 or 12, so a planted note that survives
        // the rebuild breaks the comparison.
        laneIn (project, LaneType::HiHat).notes = { hit (1, 90, 42), hit (3, 90, 42) };
        laneIn (project, LaneType::Kick).notes = { hit (4, 120), hit (12, 120) };
        shapeLofiRapLanes (project, profile, allLaneTypes());

        const auto& hats = laneIn (project, LaneType::HiHat);
        const auto& kicks = laneIn (project, LaneType::Kick);
        const auto s = (std::uint32_t) seed;

        for (int b = 0; b < bars; ++b)
        {
            const auto last = b == bars - 1;
            // The hash is scaled to a row index and truncated: 0.5 * 6 = 3 picks { 0, 2, 4, 8, 12,
            // 14 }. The % 6 wraps a product of exactly 6 to row 0 instead of reading past the
            // table.
            const auto& hatRow = hatRows[(size_t) ((int) (unitHash (s, b, 0, 881) * 6.0f) % 6)];
            EXPECT_EQ (positionsInBar (hats.notes, b), withExtra (hatRow, last && unitHash (s, b, 15, 887) < 0.28f, 15)) << seed << " " << b;

            const auto& kickRow = kickRows[(size_t) ((int) (unitHash (s, b, 0, 891) * 6.0f) % 6)];
            auto expectedKicks = withExtra (kickRow, last && unitHash (s, b, 15, 893) < 0.24f, 15);
            // Kick row 4, { 0, 10, 15 }, already has the last-bar extra, and the lane must hold
            // one kick there. unique needs the sorted order that withExtra leaves. No hat row
            // contains 15, so the hats need no such step.
            expectedKicks.erase (std::unique (expectedKicks.begin(), expectedKicks.end()), expectedKicks.end());
            EXPECT_EQ (positionsInBar (kicks.notes, b), expectedKicks) << seed << " " << b;
        }

        // Hat velocities: a base by position plus a jitter of 0..4 (the last-bar 15 at hat.min + 7).
        for (const auto& n : hats.notes)
        {
            const auto p = n.step % 16;
            const auto base = (p == 0 || p == 8) ? 18 : (p == 4 || p == 12) ? 15
                                                    : p % 4 == 2            ? 9
                                                    : p == 15               ? 7
                                                                            : 5;
            // Taking away the range minimum and the base leaves the jitter. A hat on position 6
            // has base 9, so its velocity must lie between hat.min + 9 and hat.min + 13.
            const auto jitter = n.velocity - hatRange.min - base;
            EXPECT_TRUE (jitter >= 0 && jitter <= (p == 15 ? 0 : 4)) << seed << " " << n.step;
            EXPECT_EQ (n.pitch, 42);
        }
    }
}

// Covers the lanes that are filtered instead of rebuilt, so the survivors come from the planted
// notes. With two bars, steps 16 to 31 form the last bar.
TEST (DustgrooveRebuildShapers, LofiRapCompanionsThinToTheLastBar)
{
    auto project = finishProject (lofiRapIndex, 2, 1);
    const auto& p = profileAt (lofiRapIndex);
    laneIn (project, LaneType::OpenHat).notes = { hit (14, 90, 46), hit (30, 80, 46), hit (31, 90, 46) };
    laneIn (project, LaneType::ClapGhost).notes = { hit (12, 80, 39), hit (28, 60, 39), hit (31, 90, 39) };
    laneIn (project, LaneType::GhostKick).notes = { hit (11, 60, 35), hit (27, 60, 35), hit (29, 60, 35) };
    laneIn (project, LaneType::Perc).notes = { hit (3, 60, 50), hit (5, 60, 50), hit (7, 50, 50), hit (19, 60, 50), hit (23, 60, 50) };
    laneIn (project, LaneType::Ride).notes = { hit (0, 90, 51) };
    laneIn (project, LaneType::Cymbal).notes = { hit (15, 90, 49) };
    laneIn (project, LaneType::HatFX).notes = { hit (3, 90, 44, false, 11) };

    shapeLofiRapLanes (project, p, allLaneTypes());

    // One note of the last bar at most; the louder 31 wins, 22 ticks softer.
    const auto& openHat = laneIn (project, LaneType::OpenHat).notes;
    ASSERT_EQ (stepsOf (openHat), (std::vector<int> { 31 }));
    EXPECT_EQ (openHat[0].velocity, 90 - 22);

    // Claps keep 12 and 15 of the last bar (equal bonuses): 31 is louder and becomes a ghost, at
    // most min (clap.max, 66).
    const auto& clap = laneIn (project, LaneType::ClapGhost).notes;
    ASSERT_EQ (stepsOf (clap), (std::vector<int> { 31 }));
    EXPECT_TRUE (clap[0].isGhost);
    EXPECT_EQ (clap[0].velocity, 90 - 28);

    // Step 27 is position 11 of the last bar. Step 11 has the same position but lies in bar 0, and
    // 29 is position 13; both go although all three are equally loud.
    EXPECT_EQ (stepsOf (laneIn (project, LaneType::GhostKick).notes), (std::vector<int> { 27 }));

    // Perc keeps 3, 7, 11, 14 and 15 of every bar: one in bar 0 (3 outscores 7), two in the last.
    EXPECT_EQ (stepsOf (laneIn (project, LaneType::Perc).notes), (std::vector<int> { 3, 19, 23 }));

    EXPECT_TRUE (laneIn (project, LaneType::Ride).notes.empty());
    EXPECT_TRUE (laneIn (project, LaneType::Cymbal).notes.empty());
    EXPECT_EQ (laneIn (project, LaneType::HatFX).notes, (std::vector<NoteEvent> { hit (3, 90, 44, false, 11) }));
}

// Runs a rebuilt lane and a filtered lane through the same flags. A lock, or a type missing from
// the touched set, protects both; disabling protects only the rebuilt one.
TEST (DustgrooveRebuildShapers, MainLanesNeedEnabledUnlockedAndTouched)
{
    // No LofiRap kick row contains 4 or 6, so a rebuild cannot reproduce these notes by chance and
    // inequality is enough to detect it.
    const std::vector<NoteEvent> kicks { hit (4, 100), hit (6, 100) };
    const std::vector<NoteEvent> percs { hit (5, 60, 50), hit (7, 60, 50) };

    struct Case
    {
        bool locked, enabled, touched;
        bool kickRebuilt, percFiltered;
    };

    // A disabled companion lane is still filtered; a disabled main lane keeps its notes.
    const Case cases[] { { true, true, true, false, false }, { false, false, true, false, true }, { false, true, false, false, false }, { false, true, true, true, true } };

    for (const auto& c : cases)
    {
        auto project = finishProject (lofiRapIndex, 1, 1);
        auto& kick = laneIn (project, LaneType::Kick);
        auto& perc = laneIn (project, LaneType::Perc);
        kick.notes = kicks;
        perc.notes = percs;
        kick.locked = perc.locked = c.locked;
        kick.enabled = perc.enabled = c.enabled;
        DustgrooveLaneTypes touched;

        if (c.touched)
            touched = { LaneType::Kick, LaneType::Perc };

        shapeLofiRapLanes (project, profileAt (lofiRapIndex), touched);

        EXPECT_EQ (kick.notes != kicks, c.kickRebuilt) << c.locked << c.enabled << c.touched;
        const auto expectedPerc = c.percFiltered ? std::vector<int> { 7 } : std::vector<int> { 5, 7 };
        EXPECT_EQ (stepsOf (perc.notes), expectedPerc) << c.locked << c.enabled << c.touched;
    }
}

TEST (DustgrooveRebuildShapers, RussianUndergroundRowFiveTimesItsSixteenthAsAPlainHat)
{
    // Seed 1 picks row 5 in bar 0: 0, 2, 4, 6, 8, 11, 12, 14.
    auto project = finishProject (russianIndex, 2, 1);
    shapeRussianUndergroundLanes (project, profileAt (russianIndex), allLaneTypes());

    const auto& hats = laneIn (project, LaneType::HiHat);
    EXPECT_EQ (positionsInBar (hats.notes, 0), (std::vector<int> { 0, 2, 4, 6, 8, 11, 12, 14 }));

    // Position 11 is the one odd step of this row, and looking it up by step avoids relying on its
    // index in the lane.
    const auto* sixteenth = noteAt (hats, 11);
    ASSERT_NE (sixteenth, nullptr);
    EXPECT_EQ (sixteenth->microOffset, 1); // j5 of the last hat line, -3..8
    EXPECT_EQ (sixteenth->velocity, 46 + 8);
}

TEST (DustgrooveRebuildShapers, RussianUndergroundCompanionsKeepTheirPositions)
{
    auto project = finishProject (russianIndex, 2, 1);
    laneIn (project, LaneType::OpenHat).notes = { hit (14, 90, 46) };
    // Loudness alone would pick the wrong clap: 13 is the loudest but not an allowed position, and
    // 11 is allowed but lies in bar 0, where the cap is 0. Steps 27 and 28 tie on velocity, so the
    // position bonus has to separate them.
    laneIn (project, LaneType::ClapGhost).notes = { hit (11, 80, 39), hit (13, 90, 39), hit (28, 80, 39), hit (27, 80, 39) };
    // Step 22 is position 6 and must lose to the softer 23, position 7: the position filter
    // applies whatever the velocity.
    laneIn (project, LaneType::GhostKick).notes = { hit (3, 60, 35), hit (22, 60, 35), hit (23, 50, 35) };

    shapeRussianUndergroundLanes (project, profileAt (russianIndex), allLaneTypes());

    EXPECT_TRUE (laneIn (project, LaneType::OpenHat).notes.empty());

    // Claps: 11, 12, 15 of every bar, capped (0, 1): the last bar's 12 (+160) wins, not a ghost.
    const auto& clap = laneIn (project, LaneType::ClapGhost).notes;
    ASSERT_EQ (stepsOf (clap), (std::vector<int> { 28 }));
    EXPECT_FALSE (clap[0].isGhost);
    EXPECT_EQ (clap[0].velocity, 80 - 24);

    // Ghost kicks: 3, 7, 11, 15 of every bar; only the last bar keeps one.
    EXPECT_EQ (stepsOf (laneIn (project, LaneType::GhostKick).notes), (std::vector<int> { 23 }));
}

TEST (DustgrooveRebuildShapers, DustgrooveGoldGhostsClapsAndHats)
{
    const auto& p = profileAt (goldIndex);

    // Seed 2: both ghost draws lie at 0.78 or above; the clap draw of bar 0 is below 0.24.
    {
        auto project = finishProject (goldIndex, 2, 2);
        shapeDustgrooveGoldLanes (project, p, allLaneTypes());

        std::vector<int> ghosts;

        for (const auto& n : laneIn (project, LaneType::Snare).notes)
            if (n.isGhost)
                ghosts.push_back (n.step);

        // Step 30 is position 14 of the last bar; bar 0 gets no ghost from a draw this high.
        EXPECT_EQ (ghosts, (std::vector<int> { 30 }));

        const auto& claps = laneIn (project, LaneType::ClapGhost).notes;
        ASSERT_FALSE (claps.empty());
        EXPECT_EQ (claps[0].step, 4);
        EXPECT_EQ (claps[0].velocity, 82 + 4);
    }

    // Seed 30: both clap draws lie between 0.42 and 0.62: no clap in bar 0, one on 12 of the last.
    {
        auto project = finishProject (goldIndex, 2, 30);
        shapeDustgrooveGoldLanes (project, p, allLaneTypes());
        const auto& claps = laneIn (project, LaneType::ClapGhost).notes;
        ASSERT_EQ (stepsOf (claps), (std::vector<int> { 28 }));
        EXPECT_EQ (claps[0].velocity, 82 + 10);
    }

    // Hats: every eighth, plus a late 7 when its draw is low enough, timed at clamp (S / 2 + 4, 12, 34).
    for (int seed = 1; seed <= 30; ++seed)
    {
        constexpr int bars = 3;
        auto project = finishProject (goldIndex, bars, seed);
        shapeDustgrooveGoldLanes (project, p, allLaneTypes());
        const auto& hats = laneIn (project, LaneType::HiHat);
        const auto swing = finishSwingTicks (project, p);

        for (int b = 0; b < bars; ++b)
        {
            // The late hat has a chance of 0.42 in the last bar and 0.22 before it, so a draw of
            // 0.3 would add position 7 in bar 2 but not in bars 0 and 1.
            const auto extra = unitHash ((std::uint32_t) seed, b, 7, 509) < (b == bars - 1 ? 0.42f : 0.22f);
            EXPECT_EQ (positionsInBar (hats.notes, b), withExtra ({ 0, 2, 4, 6, 8, 10, 12, 14 }, extra, 7)) << seed;

            if (extra)
            {
                // The division is an integer one: a swing of 31 gives 15 + 4 = 19 ticks, while 10
                // gives 9 and is raised to 12.
                EXPECT_EQ (noteAt (hats, b * 16 + 7)->microOffset, std::clamp (swing / 2 + 4, 12, 34));
            }
        }
    }
}
