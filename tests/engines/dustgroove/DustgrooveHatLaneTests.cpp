/*
 * Checks the hat lane generator and the reference profile it can be steered by. The first test
 * predicts exact notes by replaying the random draws from the same seed; the next two run many
 * seeds and check limits or the occurrence of a shared step. The last one feeds small hand-made
 * references to dustgrooveHatBarProfile and compares the shares, densities and velocities with
 * worked values. The generator tests depend on the order of draws, so an added or moved draw in
 * the generator breaks the replay even if the musical rules stay the same.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    PatternProject classicProject (int bars)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = 0;
        // The keep chances written into the first test hold for this density and tempo; changing
        // either here invalidates its expected notes.
        project.settings.densityAmount = 0.5f;
        project.settings.bpm = 90.0f;
        project.settings.tempoInterpretation = 0;
        project.settings.bars = bars;
        return project;
    }

    LaneTrack hatLane()
    {
        LaneTrack lane;
        lane.type = LaneType::HiHat;
        return lane;
    }
} // namespace

TEST (DustgrooveHatLane, ClassicStatementBarFromTheStraightEighthTemplate)
{
    // Classic at density 0.5, 90 bpm, no bar context and no references: keep chance 0.82 on the
    // quarters and 0.74 on positions 2, 6, 10, 14; velocities from "1/8 Straight" +5 on the quarters,
    // -2 off them; micro-offset trunc (r * 0.965) for a jitter r in -3..3, off-quarter eighths +3.
    const auto project = classicProject (1);
    const auto& profile = dustgrooveSubstyleProfile (0);
    const auto& straight = dustgrooveHatTemplates()[0];
    const auto timing = 0.35f * 0.9f + 0.65f;
    int checkedBars = 0;

    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        // Replay the draws in the generator's order: template index, then per hit keep and jitter.
        RecordingRandomSource replay (seed);

        // This draw must come first, as in the generator. Results 7 to 11 pick the swung template,
        // whose hits this replay does not model, so those seeds are skipped.
        if (replay.nextIndex (12) >= 7) // the pool is "1/8 Straight" x 7, "1/8 Swung" x 5
            continue;

        std::vector<NoteEvent> expected;

        for (int i = 0; i < 16; i += 2)
        {
            const auto quarter = i % 4 == 0;
            const auto keep = quarter ? 0.82f : 0.74f;

            // A dropped hit consumes no jitter draw. Drawing the jitter before this test would
            // shift every later value of the replay.
            if (replay.nextFloat() > keep)
                continue;

            const auto r = replay.nextInt (-3, 3);
            // The cast truncates toward zero: a jitter of 1 gives 0.965 and becomes 0, 2 gives 1,
            // 3 gives 2, and negatives mirror this. So m stays in -2..2, and the off-quarter
            // eighths land at 1..5.
            const auto m = (int) ((float) r * timing);
            const auto velocity = straight.velocities[(size_t) i] + (quarter ? 5 : -2);
            expected.push_back (makeLaneNote (42, i, velocity, quarter ? std::clamp (m, -4, 8) : std::clamp (m + 3, -4, 12), false));
        }

        auto lane = hatLane();
        // The same seed as the replay, in a fresh source, so both sequences start at the same
        // draw.
        RecordingRandomSource rng (seed);
        generateDustgrooveHatLane (lane, project, profile, project.styleControls, {}, {}, rng);

        EXPECT_EQ (lane.notes, expected) << "seed " << seed;
        // Equal notes alone would not reveal an extra draw after the last hit; the count does.
        EXPECT_EQ (rng.drawCount(), replay.drawCount()) << "seed " << seed;
        ++checkedBars;
    }

    // Guards against a loop that skips nearly every seed and so passes without comparing anything.
    EXPECT_GT (checkedBars, 10);
    // The loop reads velocities from the same table as the generator, so it would follow a changed
    // template silently. These literals pin the template itself: 90 on position 0 and 76 on
    // position 2.
    EXPECT_EQ (straight.velocities[0] + 5, 95);
    EXPECT_EQ (straight.velocities[2] - 2, 74);
    EXPECT_EQ ((int) (3.0f * timing), 2);
    EXPECT_EQ ((int) (-3.0f * timing), -2);
}

TEST (DustgrooveHatLane, SparseBarsNeverSoundOddPositions)
{
    for (int index = 0; index < 6; ++index)
    {
        auto project = classicProject (2);
        project.settings.dustgrooveSubstyle = index;
        // Density and hatDensity are set high so that the sparse flag, not a lack of hits, has to
        // keep the odd positions empty.
        project.settings.densityAmount = 1.0f;

        std::vector<DustgrooveBarContext> contexts (2);
        contexts[0].sparse = true;
        contexts[0].hatDensity = 0.9f;
        contexts[1].bar = 1;
        contexts[1].hatDensity = 0.9f;

        for (std::uint32_t seed = 1; seed < 40; ++seed)
        {
            auto lane = hatLane();
            RandomSource rng (seed);
            generateDustgrooveHatLane (lane, project, dustgrooveSubstyleProfile (index), project.styleControls, { phraseStatement, phraseVariation }, contexts, rng);

            for (const auto& note : lane.notes)
            {
                // Only bar 0 is sparse. Bar 1 may use odd positions, but its notes still have to
                // meet the offset and velocity limits below.
                if (note.step < 16)
                {
                    EXPECT_EQ (note.step % 2, 0) << index << " seed " << seed;
                }

                EXPECT_TRUE (note.microOffset >= -24 && note.microOffset <= 36);
                EXPECT_TRUE (note.velocity >= dustgrooveSubstyleProfile (index).hatVelocity.min && note.velocity <= dustgrooveSubstyleProfile (index).hatVelocity.max);
            }
        }
    }
}

TEST (DustgrooveHatLane, EndingMovesAppendBothNotesOfAStep)
{
    // Jazzy ending bars move hits of "Jazzy Loose" onto steps that already sound (5 to 4, 15 to 14).
    // The generator keeps both notes; the finalisation leaves one.
    auto project = classicProject (4);
    project.settings.dustgrooveSubstyle = 2;
    int lanesWithASharedStep = 0;

    for (std::uint32_t seed = 1; seed < 200; ++seed)
    {
        auto lane = hatLane();
        RandomSource rng (seed);
        generateDustgrooveHatLane (lane, project, dustgrooveSubstyleProfile (2), project.styleControls, { 3, 3, 3, 3 }, {}, rng);

        for (size_t a = 0; a < lane.notes.size(); ++a)
            for (size_t b = a + 1; b < lane.notes.size(); ++b)
                if (lane.notes[a].step == lane.notes[b].step)
                {
                    ++lanesWithASharedStep;
                    // Ends both loops, so a lane counts once however many steps it shares.
                    a = b = lane.notes.size();
                }
    }

    // One lane among the 199 seeds is enough; a zero would mean the generator now removes the
    // doubles itself.
    EXPECT_GT (lanesWithASharedStep, 0);
}

TEST (DustgrooveHatLane, ReferenceProfileOfABar)
{
    StyleControls controls;
    HatReferenceInput input;
    input.valid = true;
    input.barCount = 2;
    input.bars.resize (2);
    // An eighth spans 480 ticks, so both notes fall into eighth 0: its density is 2, its velocity
    // (100 + 60) / 2 = 80, and the other seven eighths are empty.
    input.bars[0].notes = { { 0, 100 }, { 360, 60 } }; // slot 0 on the beat; 32nd slot 3: off-beat, off-grid
    input.bars[1].notes = { { 960, 80 } };
    controls.hatReferenceSet = { true, 1, { input } };

    // Pattern bar 2 repeats reference bar 0.
    const auto r = dustgrooveHatBarProfile (controls, 2);
    ASSERT_TRUE (r.valid);
    EXPECT_FLOAT_EQ (r.hitsPerBar, 2.0f);
    EXPECT_FLOAT_EQ (r.onBeatShare, 0.5f);
    EXPECT_FLOAT_EQ (r.offBeatShare, 0.5f);
    EXPECT_FLOAT_EQ (r.offGridShare, 0.5f);
    EXPECT_FLOAT_EQ (r.emptyEighthShare, 7.0f / 8.0f);
    EXPECT_FLOAT_EQ (r.eighthDensity[0], 2.0f);
    EXPECT_FLOAT_EQ (r.eighthVelocity[0], 80.0f);
    EXPECT_FLOAT_EQ (r.onBeatVelocity, 100.0f);
    EXPECT_FLOAT_EQ (r.offBeatVelocity, 60.0f);

    // The single reference adds fixed weights and no velocities.
    controls.hatReference.valid = true;
    controls.hatReference.bars.resize (1);
    controls.hatReference.bars[0].gridSteps = { 4 };
    controls.hatReference.bars[0].offGridSlots = { 13 };
    // Pattern bar 3 takes bar 1 of the set, with its one note at tick 960 in eighth 2, and the
    // only bar of the single reference. Sums are halved because two references contribute.
    const auto both = dustgrooveHatBarProfile (controls, 3);
    ASSERT_TRUE (both.valid);
    // Grid step 4 weighs 0.8 and lands in eighth 2. Slot 13 adds 0.65 to the hits but 0.55 to
    // eighth 3 (13 / 4 = 3) and to the off-grid part.
    EXPECT_FLOAT_EQ (both.hitsPerBar, (1.0f + 0.8f + 0.65f) / 2.0f);
    EXPECT_FLOAT_EQ (both.eighthDensity[2], (1.0f + 0.8f) / 2.0f);
    EXPECT_FLOAT_EQ (both.eighthDensity[3], 0.55f / 2.0f);
    EXPECT_FLOAT_EQ (both.eighthVelocity[2], 80.0f);
    EXPECT_FLOAT_EQ (both.offGridShare, 0.55f / 2.45f);
    // The set's bar leaves seven of eight eighths empty, the single reference six, which makes 13
    // of 16.
    EXPECT_FLOAT_EQ (both.emptyEighthShare, (7.0f + 6.0f) / 16.0f);

    EXPECT_FALSE (dustgrooveHatBarProfile (StyleControls {}, 0).valid);
}
