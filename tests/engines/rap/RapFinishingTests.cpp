/*
 * Runs the last steps of rap generation on small hand-written lanes: humanising, finalising and
 * the use of sample evidence. The tests build a project, replace the notes of a lane, call
 * RapEngine or one of its helpers and compare what remains. Where random numbers are involved, the
 * expected notes are replayed from a second RandomSource with the same seed, so the order of draws
 * is part of what is fixed. The engine calls take a list of the lanes to work on.
 */
#include "RapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

TEST (RapHumanise, SwingPushInSinglePrecision)
{
    struct Case
    {
        int id;
        float swing, push;
    };

    // EastCoast at swing 50: (0.52 - 0.5) * 16 / 0.1 truncates to 3, times 0.4.
    for (const auto& c : { Case { 0, 50.0f, 1.2f }, Case { 0, 75.0f, 4.4f }, Case { 0, 40.0f, 1.2f }, Case { 3, 50.0f, 0.0f }, Case { 3, 75.0f, 2.8f }, Case { 1, 62.5f, 4.4f } })
        EXPECT_FLOAT_EQ (rapSwingPush (c.swing, rapLaneShapeProfile (c.id)), c.push) << c.id << " at " << c.swing;
}

TEST (RapHumanise, OffsetsComeFromTheWindowAndIgnoreTheOldOffset)
{
    RapEngine engine;
    auto project = makeRapProject (0, 1, 1);
    project.settings.swingPercent = 50.0f; // a push of 1.2 ticks rounds to 1
    auto& hat = requireTrack (project, LaneType::HiHat);
    hat.notes = { makeNote (42, 0, 1, 80, 0, false), makeNote (42, 3, 1, 80, 0, false) };

    auto shifted = project;
    for (auto& n : requireTrack (shifted, LaneType::HiHat).notes)
        n.microOffset = 90;

    // Both sources start from seed 3 because the two projects must see the same draws; the old
    // offsets, 0 against 90, are then the one difference that could show in the result.
    RandomSource a (3), b (3);
    engine.humaniseLanes (project, rapSubstyleProfile (0), a, { LaneType::HiHat });
    engine.humaniseLanes (shifted, rapSubstyleProfile (0), b, { LaneType::HiHat });
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, requireTrack (shifted, LaneType::HiHat).notes);

    // Per note: the window draw (plus the push on an odd step), then the re-roll test and, when it
    // passes, the new velocity.
    const auto shape = rapLaneShapeProfile (0);
    const auto reroll = rapClamp ((shape.velocityJitterMax - shape.velocityJitterMin) * 0.5f + shape.velocityJitterMin, 0.2f, 0.72f);
    RandomSource replay (3);
    std::vector<NoteEvent> expected { makeNote (42, 0, 1, 80, 0, false), makeNote (42, 3, 1, 80, 0, false) };

    for (auto& n : expected)
    {
        // The window draw has to come before the chance draw. Step 0 takes it as it is, while step
        // 3 adds the rounded push, so a draw of 6 becomes 7 and leaves the window.
        n.microOffset = replay.nextInt (-4, 6) + (n.step % 2 == 1 ? 1 : 0);

        if (replay.chance (reroll))
            n.velocity = replay.nextInt (58, 86);
    }

    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, expected);
}

TEST (RapHumanise, WindowsAndVelocityRangesByLaneAndId)
{
    struct Window
    {
        int type, id;
        bool ghost;
        int lo, hi;
    };

    // Both the lane and the id move the window: a hat has -6 to 8 with id 5 but -4 to 6 with id 6.
    for (const auto& w : { Window { LaneType::HiHat, 5, false, -6, 8 }, Window { LaneType::HiHat, 6, false, -4, 6 }, Window { LaneType::OpenHat, 7, false, -3, 5 }, Window { LaneType::ClapGhost, 5, true, 4, 14 }, Window { LaneType::Kick, 3, false, -4, 5 }, Window { LaneType::GhostKick, 0, true, -10, 14 }, Window { LaneType::Perc, 7, false, -6, 8 }, Window { LaneType::Sub808, 2, false, -4, 8 }, Window { LaneType::HatFX, 0, true, -8, 10 }, Window { 42, 0, false, -4, 6 } })
    {
        const auto got = rapHumaniseWindow (w.type, w.id, w.ghost);
        EXPECT_EQ (got.lo, w.lo) << w.type << "/" << w.id;
        EXPECT_EQ (got.hi, w.hi) << w.type << "/" << w.id;
    }

    // A kick draws its range-choosing float before the integer.
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        RecordingRandomSource rng (seed);
        const auto v = rapHumaniseVelocity (LaneType::Kick, 7, false, rng);
        RandomSource replay (seed);
        // The float picks the louder range when it is below 0.62, and the conditional evaluates
        // one nextInt, which makes two draws whichever way it goes.
        const auto expected = replay.nextFloat() < 0.62f ? replay.nextInt (88, 116) : replay.nextInt (74, 98);
        EXPECT_EQ (v, expected);
        EXPECT_EQ (rng.drawCount(), 2u);
    }
}

TEST (RapFinalise, SortKeepsTheLoudestOfAStepAndTheFirstOfEquals)
{
    // Step 2 occurs three times, with velocities 90, 90 and 60, and the 60 has another pitch: one
    // note per step stays, even across pitches. The input is out of step order, so the result also
    // shows the sort.
    std::vector<NoteEvent> notes { makeNote (42, 4, 1, 70, 0, false), makeNote (42, 2, 1, 90, 5, false), makeNote (42, 4, 1, 100, 0, false), makeNote (42, 2, 1, 90, 7, false), makeNote (44, 2, 1, 60, 0, false) };
    RapEngine::sortAndDedupeNotes (notes);

    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].step, 2);
    EXPECT_EQ (notes[0].microOffset, 5); // equal velocity: the earlier note stays
    EXPECT_EQ (notes[1].velocity, 100);
}

TEST (RapFinalise, ClampsCapsAndLeavesNoStepTwice)
{
    RapEngine engine;
    auto project = makeRapProject (4, 1, 2); // RussianRap has no shaper
    auto& hat = requireTrack (project, LaneType::HiHat);
    // The first note breaks four limits at once: step 40, length 0, velocity 200 and offset 300
    // become 31, 1, 127 and 120. Since it moves onto an occupied step, duplicates have to be
    // removed after the clamping, or step 31 would hold two notes.
    hat.notes = { makeNote (42, 40, 0, 200, 300, false), makeNote (42, 31, 1, 90, 0, false), makeNote (42, -3, 1, 0, -300, false) };

    auto& open = requireTrack (project, LaneType::OpenHat);
    for (int s = 0; s < 20; ++s)
        open.notes.push_back (makeNote (46, s, 1, 80, 0, false));

    engine.finaliseLanes (project, rapSubstyleProfile (4), { LaneType::HiHat, LaneType::OpenHat });

    // Step 40 of a two-bar pattern lands on 31, where only the louder note stays.
    const auto& h = requireTrack (project, LaneType::HiHat).notes;
    ASSERT_EQ (h.size(), 2u);
    EXPECT_EQ (h[0].step, 0);
    EXPECT_EQ (h[0].velocity, 1);
    EXPECT_EQ (h[0].microOffset, -120);
    EXPECT_EQ (h[1].step, 31);
    EXPECT_EQ (h[1].velocity, 127);
    EXPECT_EQ (h[1].length, 1);
    EXPECT_EQ (h[1].microOffset, 120);

    EXPECT_EQ (requireTrack (project, LaneType::OpenHat).notes.size(), 8u);
}

TEST (RapFinalise, AKickUnderANonGhostBackbeatIsRemoved)
{
    struct Case
    {
        bool snareGhost, clapAtStep, kickSurvives;
    };

    // A ghost snare on step 4 does not count as a backbeat, so the kick stays; in the third row
    // the plain clap on that step removes it although the snare is still a ghost.
    for (const auto& c : { Case { false, false, false }, Case { true, false, true }, Case { true, true, false } })
    {
        auto project = makeRapProject (4, 1, 1);
        requireTrack (project, LaneType::Kick).notes = { makeNote (36, 0, 1, 100, 0, false), makeNote (36, 4, 1, 100, 0, false) };
        requireTrack (project, LaneType::Snare).notes = { makeNote (38, 4, 1, 100, 0, c.snareGhost) };

        if (c.clapAtStep)
            requireTrack (project, LaneType::ClapGhost).notes = { makeNote (39, 4, 1, 100, 0, false) };

        // The list names just the kick, yet snare and clap notes decide which kicks go, so those
        // lanes are read even when they are not listed.
        RapEngine().finaliseLanes (project, rapSubstyleProfile (4), { LaneType::Kick });
        EXPECT_EQ (hasStep (requireTrack (project, LaneType::Kick).notes, 4), c.kickSurvives);
        EXPECT_TRUE (hasStep (requireTrack (project, LaneType::Kick).notes, 0));
    }
}

TEST (RapSampleEvidence, NothingWithoutAValidNonEmptyGrid)
{
    auto project = makeRapProject (0, 1, 1);
    requireTrack (project, LaneType::HiHat).notes = { makeNote (42, 4, 1, 100, 0, false) };
    const auto before = requireTrack (project, LaneType::HiHat).notes;

    RapEngine engine;
    engine.applySampleEvidence (project, { LaneType::HiHat });
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, before);

    project.sampleGuidance.valid = true; // still no cells
    engine.applySampleEvidence (project, { LaneType::HiHat });
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, before);
}

TEST (RapSampleEvidence, ContrastThinsSteadyBrightHatsAndScalesTheRest)
{
    auto project = makeRapProject (0, 1, 1);
    auto& guidance = project.sampleGuidance;
    guidance.valid = true;
    guidance.reactivity = 1.0f;
    guidance.supportContrast = 0.0f; // full contrast
    guidance.stepEvidence.bars = 1;
    guidance.stepEvidence.cells.assign (16, StepEvidenceCell {});

    for (auto& cell : guidance.stepEvidence.cells)
        cell.highBand = 1.0f;

    // Evidence 0.44 scales 102 to 100; then (step + velocity + type) % 8: 0 + 100 is 4, kept; 4 + 100
    // is 0, removed.
    requireTrack (project, LaneType::HiHat).notes = { makeNote (42, 0, 1, 102, 0, false), makeNote (42, 4, 1, 102, 0, false) };
    RapEngine().applySampleEvidence (project, { LaneType::HiHat });

    const auto& notes = requireTrack (project, LaneType::HiHat).notes;
    bool stepFourKept = false;

    // A note on step 4 counts as a survivor only when its semanticRole is empty; one that carries
    // a role does not fail the test.
    for (const auto& n : notes)
        stepFourKept = stepFourKept || (n.step == 4 && n.semanticRole.isEmpty());

    EXPECT_FALSE (stepFourKept);
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.front().step, 0);
    EXPECT_EQ (notes.front().velocity, 100);
}
