/*
 * Checks the hat, kick and snare lane generators, the kick step tables and the half-time levels.
 * The draw-order tests rebuild a lane with a second RandomSource on the same seed and repeat the
 * formulas, then compare both the notes and the number of draws. The other lane tests fix ranges
 * and positions that must hold across seeds or substyles. Bars have 16 steps, and the braced list
 * passed to a generator has one entry per bar.
 */
#include "RapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

// The hat lane without references, replayed draw by draw: one float per step; only a step that plays
// draws its velocity, and only an odd one that plays draws the soft-hat test (and its velocity).
TEST (RapHiHat, DrawOrderWithoutReferences)
{
    const auto& record = rapSubstyleProfile (0);
    const auto shape = rapLaneShapeProfile (0);

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = makeRapProject (0, 1, 1);
        auto& hat = requireTrack (project, LaneType::HiHat);
        RecordingRandomSource rng (seed);
        generateRapHiHatLane (hat, project, record, project.styleControls, { 0 }, rng);

        const auto h = rapClamp ((shape.hatDensityMax - shape.hatDensityMin) * 0.5f + shape.hatDensityMin, 0.08f, 1.0f);
        RandomSource replay (seed);
        std::vector<NoteEvent> expected;
        size_t draws = 0;

        for (int i = 0; i < 16; ++i)
        {
            // Even steps are likely and odd ones rare: with h at 0.5 an even step has a chance of
            // 0.89 and an odd one 0.06. The largest odd chance is 0.12, as h does not exceed 1.
            const auto p = i % 2 == 0 ? rapClamp ((h * 0.22f + 0.78f) * (1.0f * 0.08f + 0.92f), 0.5f, 0.995f) : rapClamp (0.12f * h, 0.02f, 0.68f);
            ++draws;

            if (! replay.chance (p))
                continue;

            auto v = replay.nextInt (record.hatVelocityMin, record.hatVelocityMax);
            ++draws;

            if (i % 4 == 0)
                v = std::min (v + 6, record.hatVelocityMax);

            auto ghost = false;

            if (i % 2 == 1)
            {
                ++draws;

                if (replay.chance (0.24f))
                {
                    ghost = true;
                    // The soft value, 30 to 54, applies only when it is below the velocity already
                    // drawn: a draw of 24 gives 54, but with v at 50 the note stays at 50.
                    v = std::min (30 + replay.nextInt (0, 24), v);
                    ++draws;
                }
            }

            expected.push_back (makeNote (42, i, 1, v, 0, ghost));
        }

        EXPECT_EQ (hat.notes, expected) << "seed " << seed;
        // The notes alone would not show an extra draw at the end, which would shift whatever
        // reads the same source next.
        EXPECT_EQ (rng.drawCount(), draws) << "seed " << seed;
    }
}

TEST (RapHiHat, VelocitiesStayInsideTheRecordAndSoftHatsSitOffTheGrid)
{
    for (int index = 0; index < 7; ++index)
    {
        const auto& record = rapSubstyleProfile (index);

        for (std::uint32_t seed : { 3u, 99u, 4711u })
        {
            auto project = makeRapProject (index, 1, 4);
            auto& hat = requireTrack (project, LaneType::HiHat);
            RandomSource rng (seed);
            generateRapHiHatLane (hat, project, record, project.styleControls, { 0, 1, 0, 2 }, rng);

            for (const auto& n : hat.notes)
            {
                EXPECT_LE (n.velocity, record.hatVelocityMax) << nameOf (index);

                // Soft hats lie on odd steps and may go below hatVelocityMin, so they have their
                // own floor of 30.
                if (n.isGhost)
                {
                    EXPECT_EQ (n.step % 2, 1);
                    EXPECT_GE (n.velocity, 30);
                }
                else
                {
                    EXPECT_GE (n.velocity, record.hatVelocityMin) << nameOf (index);
                }
            }
        }
    }
}

// The kick table replayed for one full-time bar without references: an entry plays when its draw is
// not above its chance, and only a playing entry draws a velocity; then the ghost-kick test.
TEST (RapKick, DrawOrderWithoutReferences)
{
    const auto& record = rapSubstyleProfile (0);
    const auto shape = rapLaneShapeProfile (0);
    const auto k = rapClamp ((shape.kickDensityMax - shape.kickDensityMin) * 0.5f + shape.kickDensityMin, 0.1f, 1.0f);
    // This factor runs from 0.592 to 1.24 as k goes from 0.1 to 1, so it can raise an entry's
    // chance as well as lower it.
    const auto base = k * 0.72f + 0.52f;

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = makeRapProject (0, 1, 1);
        auto& kick = requireTrack (project, LaneType::Kick);
        RecordingRandomSource rng (seed);
        generateRapKickLane (kick, project, record, project.styleControls, { 0 }, rng);

        RandomSource replay (seed);
        std::vector<NoteEvent> expected;
        size_t draws = 0;

        for (const auto& entry : rapKickStepTable (0))
        {
            // Anchors keep the table's probability; other entries are scaled and held to 0.06 to
            // 0.94, so density alone neither rules them out nor makes them certain.
            const auto w = entry.anchor ? entry.probability : rapClamp (entry.probability * base, 0.06f, 0.94f);
            ++draws;

            if (replay.nextFloat() > w)
                continue;

            int v;
            ++draws;

            if (entry.anchor)
            {
                v = rapClampInt (74 + replay.nextInt (0, 30), record.kickVelocityMin, record.kickVelocityMax);
            }
            else
            {
                const auto x = 45 + replay.nextInt (0, 37);
                // The lower limit lies 10 under kickVelocityMin here, while the anchors stop at
                // kickVelocityMin itself: a minimum of 80 would let these kicks go down to 70.
                v = x > record.kickVelocityMax ? record.kickVelocityMax : std::max (x, record.kickVelocityMin - 10);
            }

            expected.push_back (makeNote (36, entry.step, 1, v, 0, false));
        }

        // The ghost test takes a draw even when it fails, so it is counted before the outcome is
        // known.
        ++draws;

        if (replay.chance (rapClamp ((shape.kickGhostChanceMax - shape.kickGhostChanceMin) * 0.5f + shape.kickGhostChanceMin, 0.02f, 0.3f)))
        {
            expected.push_back (makeNote (36, 7, 1, 28 + replay.nextInt (0, 30), 0, true));
            ++draws;
        }

        EXPECT_EQ (kick.notes, expected) << "seed " << seed;
        EXPECT_EQ (rng.drawCount(), draws) << "seed " << seed;
        EXPECT_TRUE (hasStep (kick.notes, 0)); // an anchor of chance 1 always plays
    }
}

TEST (RapKick, StepTablesByIdWithACommonRow)
{
    EXPECT_EQ (rapKickStepTable (5).size(), rapKickStepTable (1).size());
    EXPECT_EQ (rapKickStepTable (6).size(), 8u);
    EXPECT_EQ (rapKickStepTable (-2)[5].step, 3);
    EXPECT_EQ (rapKickStepTable (7)[6].step, 2); // not in step order

    // The range goes below 0 and past 6 because the lookup has to answer for ids outside the seven
    // substyles too, again with two anchors.
    for (int id = -1; id <= 8; ++id)
    {
        int anchors = 0;

        for (const auto& e : rapKickStepTable (id))
            anchors += e.anchor ? 1 : 0;

        EXPECT_EQ (anchors, 2) << id;
    }
}

TEST (RapSnare, HalfTimePutsTheBackbeatOnStepEight)
{
    for (int index = 0; index < 7; ++index)
    {
        auto project = makeRapProject (index, 1, 4);
        // At 150 the half-time level is 2, and the backbeat moves from steps 4 and 12 to step 8.
        project.settings.bpm = 150.0f;
        auto& snare = requireTrack (project, LaneType::Snare);
        RandomSource rng (17);
        generateRapSnareLane (snare, project, rapSubstyleProfile (index), { 0, 1, 1, 2 }, rng);

        for (int b = 0; b < 4; ++b)
        {
            EXPECT_TRUE (hasStep (snare.notes, b * 16 + 8)) << nameOf (index);
            EXPECT_FALSE (hasStep (snare.notes, b * 16 + 4));
            EXPECT_FALSE (hasStep (snare.notes, b * 16 + 12));
        }
    }
}

TEST (RapSnare, BackbeatsAndGhostMicroTiming)
{
    const auto& hardcore = rapSubstyleProfile (6); // window -2..6

    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        auto project = makeRapProject (6, 1, 4);
        project.settings.densityAmount = 1.0f;
        auto& snare = requireTrack (project, LaneType::Snare);
        RandomSource rng (seed);
        generateRapSnareLane (snare, project, hardcore, { 0, 1, 2, 2 }, rng);

        for (int b = 0; b < 4; ++b)
        {
            EXPECT_TRUE (hasStep (snare.notes, b * 16 + 4));
            EXPECT_TRUE (hasStep (snare.notes, b * 16 + 12));
        }

        for (const auto& n : snare.notes)
        {
            if (n.isGhost)
            {
                // Ghosts sit one step before a backbeat and are late by at least one tick, whereas
                // backbeats may be early by up to 2. The test does not require that a seed
                // produces ghosts.
                EXPECT_GE (n.microOffset, 1);
                EXPECT_TRUE (n.step % 16 == 3 || n.step % 16 == 11);
                EXPECT_TRUE (n.velocity >= hardcore.ghostVelocityMin && n.velocity <= hardcore.ghostVelocityMax);
            }
            else
            {
                EXPECT_TRUE (n.microOffset >= -2 && n.microOffset <= 6);
            }
        }
    }
}

TEST (RapHalfTime, LevelsByTempoAndInterpretation)
{
    struct Case
    {
        float bpm;
        int interpretation, level;
    };

    // With interpretation 0 the level rises at 120 and again by 140. Interpretation 1 gives 0 even
    // at 300, while interpretation 2 gives 1 even at 20 and changes to 2 at 128.
    for (const auto& c : { Case { 119.0f, 0, 0 }, Case { 120.0f, 0, 1 }, Case { 140.0f, 0, 2 }, Case { 300.0f, 1, 0 }, Case { 127.0f, 2, 1 }, Case { 128.0f, 2, 2 }, Case { 20.0f, 2, 1 } })
    {
        auto project = makeRapProject (0);
        project.settings.bpm = c.bpm;
        project.settings.tempoInterpretation = c.interpretation;
        EXPECT_EQ (rapHalfTimeLevel (project), c.level) << c.bpm << " / " << c.interpretation;
    }
}
