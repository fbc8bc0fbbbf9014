#include "TrapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

namespace
{
    struct HatRun
    {
        std::vector<NoteEvent> notes;
        size_t draws = 0;
    };

    HatRun runHats (PatternProject project, int substyle, std::uint32_t seed, const BarRolePlan& plan)
    {
        auto& lane = requireTrack (project, LaneType::HiHat);
        RecordingRandomSource rng (seed);
        generateTrapHiHatLane (lane, project, trapSubstyleProfile (substyle), project.styleControls, plan, rng);
        return { lane.notes, rng.drawCount() };
    }

    // Main hits are the hits that are not ghosted.
    bool mainHitsOnEighths (const std::vector<NoteEvent>& notes)
    {
        for (const auto& n : notes)
        {
            if (n.isGhost)
                continue;

            const auto offset = ((tickOf (n) % 480) + 480) % 480;

            if (offset > 6 && offset < 474)
                return false;
        }

        return true;
    }
} // namespace

TEST (TrapHiHat, GrooveCurvesTakeThreeDrawsPerEighthAndStayInRange)
{
    for (int id = 0; id < 6; ++id)
    {
        RecordingRandomSource rng (7);
        const auto curves = trapHatGrooveCurves (id, rng);
        ASSERT_EQ (rng.drawCount(), 24u);

        for (size_t b = 0; b < 8; ++b)
        {
            EXPECT_TRUE (curves.hitCurve[b] >= 0.72f && curves.hitCurve[b] <= 1.34f);
            EXPECT_TRUE (curves.ratchetCurve[b] >= 0.74f && curves.ratchetCurve[b] <= 1.3f);
            EXPECT_TRUE (curves.tripletCurve[b] >= 0.72f && curves.tripletCurve[b] <= 1.34f);
        }

        // The ratchet curve of eighth 0 from the second draw.
        const auto r = 0.88f + 0.26f * uniformOf (rng.drawn()[1]);
        EXPECT_FLOAT_EQ (curves.ratchetCurve[0], std::clamp (id == 3 ? r * 1.08f : r, 0.74f, 1.3f));
    }
}

TEST (TrapHiHat, GridFollowsTheModeTheControlAndTheTempoReading)
{
    struct Case
    {
        int substyle;
        float control;
        int interpretation;
        float bpm;
        bool eighths;
    };

    // A lane density control of 0.85 or less forces eighths, even for RageTrap's mode 2; Half-time
    // Aware at 140 bpm reads eighths except for RageTrap, which keeps its sixteenths.
    for (const auto& c : { Case { 3, 0.8f, 1, 140.0f, true },
                           Case { 3, 1.0f, 1, 90.0f, false },
                           Case { 3, 1.0f, 2, 140.0f, false },
                           Case { 0, 1.0f, 2, 140.0f, true },
                           Case { 5, 1.4f, 2, 140.0f, true },
                           Case { 1, 1.4f, 1, 90.0f, true } }) // DarkTrap's mode 0 ignores a high control
    {
        bool allOnEighths = true;

        for (std::uint32_t seed = 1; seed <= 10; ++seed)
        {
            auto project = makeTrapProject (c.substyle, 1, 1);
            project.settings.tempoInterpretation = c.interpretation;
            project.settings.bpm = c.bpm;
            project.settings.densityAmount = 0.4f;
            project.styleControls.styleMultipliers[trapHiHatDensityControl] = c.control;
            allOnEighths = allOnEighths && mainHitsOnEighths (runHats (project, c.substyle, seed, { 0 }).notes);
        }

        EXPECT_EQ (allOnEighths, c.eighths) << nameOf (c.substyle) << " control " << c.control << " bpm " << c.bpm;
    }
}

TEST (TrapHiHat, HitBudgetNeverFallsBelowSixAndCapsTheBar)
{
    EXPECT_EQ (trapHatHitBudget (0, 0.0f, 1.0f, 1.0f), 6);
    EXPECT_EQ (trapHatHitBudget (2, 3.0f, 1.35f, 1.34f), 46);
    EXPECT_EQ (trapHatHitBudget (1, 1.0f, 1.0f, 1.0f), 21); // 22 * 0.94

    // DarkTrap on sixteenths (density at its ceiling 0.6, bounce 0.65: size 0.7925, budget 10) stops
    // walking at its budget; the last hit may still bring its ratchet and pickup.
    ASSERT_EQ (trapHatHitBudget (0, 0.7925f, 1.0f, 1.0f), 10);
    size_t most = 0;

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = makeTrapProject (1, 1, 1);
        project.settings.densityAmount = 1.0f;
        project.styleControls.styleMultipliers[trapHiHatDensityControl] = 1.55f;
        project.styleControls.styleMultipliers[trapBounceControl] = 0.65f;
        const auto count = runHats (project, 1, seed, { 0 }).notes.size();
        EXPECT_LE (count, 12u) << seed;
        most = std::max (most, count);
    }

    EXPECT_GE (most, 10u);
}

// On the eighth grid with a budget out of reach every position draws its chance; a hit draws two
// velocity integers (the on-eighth one replaces the first), its timing, the ratchet test and the
// pickup test, and each ratchet or pickup its velocity. The 24 curve draws come first.
TEST (TrapHiHat, DrawOrderOnTheEighthGrid)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        auto project = makeTrapProject (3, 1, 1);
        project.settings.densityAmount = 1.0f;
        project.styleControls.styleMultipliers[trapHiHatDensityControl] = 0.8f;
        const auto run = runHats (project, 3, seed, { 0 });

        size_t main = 0, ghosts = 0;

        for (const auto& n : run.notes)
            (n.isGhost ? ghosts : main) += 1;

        EXPECT_EQ (run.draws, 24 + 8 + main * 5 + ghosts) << "seed " << seed;

        // The first position: its hit takes the on-eighth velocity and an offset of -2..2.
        RandomSource replay (seed);
        const auto curves = trapHatGrooveCurves (3, replay);
        const auto d = 0.92f; // clamp (0.8 * 1.24, 0.58, 0.92)
        const auto chance = std::clamp ((0.8f + 0.3f * d) * ((0.9f + 0.1f) * 1.14f) * curves.hitCurve[0], 0.2f, 0.99f);

        if (replay.nextFloat() > chance)
            continue;

        replay.nextInt (58, 84);
        const auto velocity = std::clamp (replay.nextInt (85, 96), 64, 118);
        const auto offset = replay.nextInt (-2, 2);
        ASSERT_FALSE (run.notes.empty());
        EXPECT_EQ (run.notes[0].velocity, velocity) << "seed " << seed;
        EXPECT_EQ (tickOf (run.notes[0]), std::max (offset, 0)) << "seed " << seed;
    }
}

TEST (TrapHiHat, SmoothingFollowsThePreviousMainHitWithinTheBar)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = makeTrapProject (5, 1, 2);
        project.settings.tempoInterpretation = 1;
        project.settings.densityAmount = 1.0f;
        const auto notes = runHats (project, 5, seed, { 0, 2 }).notes;
        const auto& range = trapSubstyleProfile (5).hatVelocity;
        int previous = -1, bar = -1;

        for (const auto& n : notes)
        {
            EXPECT_TRUE (n.velocity >= 1 && n.velocity <= range.max);

            if (n.isGhost)
            {
                EXPECT_LE (n.velocity, 55);
                continue;
            }

            if (n.step / 16 != bar || n.step == 31)
            {
                bar = n.step / 16;
                previous = n.velocity;
                continue;
            }

            // LuxuryTrap: within -12..+10 of the previous main hit (or the velocity floor).
            EXPECT_GE (n.velocity, std::max (range.min, previous - 12)) << "seed " << seed << " step " << n.step;
            EXPECT_LE (n.velocity, std::max (range.min, previous + 10)) << "seed " << seed << " step " << n.step;
            previous = n.velocity;
        }
    }
}

TEST (TrapHiHat, ReferenceBarSummarisesTheSetAndTheSingleInput)
{
    StyleControls controls;
    EXPECT_FALSE (trapHatReferenceBar (controls, 0).hasReference);

    HatReferenceInput input;
    input.valid = true;
    HatReferenceBar bar;
    bar.notes = { { 0, 90 }, { 60, 70 }, { 130, 60 }, { 3830, 80 } }; // 32nd slots 0, 1 (a half rounds up), 1, 31
    input.bars = { bar };
    input.rolls = { { 0, 4, 8, 3, false }, { 0, 20, 28, 6, false }, { 1, 0, 4, 6, false } };
    input.tripletRolls = { { 0, 8, 12, 2, true } };
    controls.hatReferenceSet = { true, 1, { input } };

    const auto set = trapHatReferenceBar (controls, 5);
    ASSERT_TRUE (set.hasReference);
    EXPECT_FLOAT_EQ (set.hitsPerBar, 4.0f);
    EXPECT_FLOAT_EQ (set.offSixteenthShare, 3.0f / 4.0f);
    EXPECT_FLOAT_EQ (set.burstWeight, 1.6f);
    EXPECT_FLOAT_EQ (set.tripletWeight, 0.6f);
    EXPECT_FLOAT_EQ (set.eighthWeight[0], 3.0f);
    EXPECT_FLOAT_EQ (set.emptyEighthShare, 6.0f / 8.0f);

    // The single input weighs its 16th onsets 0.8 and its 32nd onsets 0.55; the means are over both.
    HatReferenceBar single;
    single.gridSteps = { 4 };
    single.offGridSlots = { 9 };
    controls.hatReference.valid = true;
    controls.hatReference.bars = { single };

    const auto both = trapHatReferenceBar (controls, 0);
    EXPECT_FLOAT_EQ (both.hitsPerBar, (4.0f + 1.0f + 0.7f) / 2.0f);
    EXPECT_FLOAT_EQ (both.offSixteenthShare, (3.0f + 0.7f) / 5.7f);
    EXPECT_FLOAT_EQ (both.eighthWeight[2], (0.8f + 0.55f) / 2.0f);
    EXPECT_FLOAT_EQ (both.emptyEighthShare, (6.0f + 7.0f) / 16.0f);
}
