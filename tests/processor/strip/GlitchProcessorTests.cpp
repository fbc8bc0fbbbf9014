/*
 * Checks the glitch stage by itself: that seed and slice number alone decide what a slice does,
 * how the wet signal is mixed, which earlier samples a slice replays, and when its history is
 * dropped. Most tests render through `glitched`, which feeds a stage block by block with a moving
 * transport. The stage is passed by reference and keeps its history, so two calls in a row act as
 * one run if the second starts where the first ended, and as a jump otherwise. Expected output
 * comes from a second stage, from the input itself or from numbers worked out by hand.
 */
#include "processor/strip/StripTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace dsg;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;

    // A signal whose every sample is different, so a played-back source can be told apart.
    juce::AudioBuffer<float> ramp (int channels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, std::sin ((float) i * 0.001f + (float) ch) * 0.8f);

        return buffer;
    }

    // Renders a copy of `input` and leaves the stage in the state after the last block.
    // `startPosition` is the transport position of the first sample, so a follow-up call must pass
    // the old position plus the samples played to continue without a jump.
    juce::AudioBuffer<float> glitched (GlitchProcessor& glitch, const juce::AudioBuffer<float>& input, const MonstaFxSettings& settings, std::int64_t startPosition = 0, double bpm = 120.0)
    {
        auto buffer = input;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, buffer.getNumSamples() - start);
            glitch.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) length), settings, test::transportAt (startPosition + start, rate, bpm));
        }

        return buffer;
    }

    GlitchProcessor preparedGlitch()
    {
        GlitchProcessor glitch;
        glitch.prepare (test::stripSpec (rate, blockSize));
        return glitch;
    }

    // With dry at 0 the output is the glitch alone, so it can be compared directly with the source
    // samples. `enabled` is left alone because the stage works it out from dry and wet.
    MonstaFxSettings fullyWet (std::uint32_t seed = 0)
    {
        MonstaFxSettings settings;
        settings.dry = 0.0f;
        settings.wet = 1.0f;
        settings.chaosSeed = seed;
        return settings;
    }

    // Compares field by field, floats included, without tolerance. A field added to
    // GlitchSliceEvent has to be added here too, or the seed test won't notice when it differs.
    bool equalEvents (const GlitchSliceEvent& a, const GlitchSliceEvent& b)
    {
        return a.mode == b.mode && a.crush == b.crush && a.gate == b.gate && a.repeats == b.repeats && a.windowStart == b.windowStart
               && a.windowLength == b.windowLength && a.shift == b.shift && a.holdSamples == b.holdSamples && a.bits == b.bits
               && a.gateSteps == b.gateSteps && a.gateMask == b.gateMask && a.level == b.level;
    }
} // namespace

TEST (StripGlitch, TheSeedAndTheSliceDecideEverything)
{
    auto a = preparedGlitch();
    auto b = preparedGlitch();
    // Needed here because makeSliceEvent is called without processing any audio; in the render
    // tests the seed comes in with the settings.
    a.generateParameters (99);
    b.generateParameters (99);

    auto differentEvents = 0;
    auto other = preparedGlitch();
    other.generateParameters (100);

    // Starts below zero, so slices before the start of the timeline must be repeatable too. Asking
    // the same stage twice shows that making an event doesn't advance any hidden random state.
    for (std::int64_t slice = -3; slice < 200; ++slice)
    {
        EXPECT_TRUE (equalEvents (a.makeSliceEvent (slice, 5513), a.makeSliceEvent (slice, 5513)));
        EXPECT_TRUE (equalEvents (a.makeSliceEvent (slice, 5513), b.makeSliceEvent (slice, 5513)));

        if (! equalEvents (a.makeSliceEvent (slice, 5513), other.makeSliceEvent (slice, 5513)))
            ++differentEvents;
    }

    // Out of 203 slices. Not all are required to differ, since two seeds can draw the same event
    // for a slice by chance.
    EXPECT_GT (differentEvents, 150);
    EXPECT_NE (a.getParameters().eventProbability, other.getParameters().eventProbability);

    // Seed 0 is the built-in seed.
    const auto input = test::drumHits (2, 44100, rate);
    auto zero = preparedGlitch();
    auto builtIn = preparedGlitch();
    const auto fromZero = glitched (zero, input, fullyWet (0));
    const auto fromBuiltIn = glitched (builtIn, input, fullyWet (GlitchProcessor::builtInSeed));

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (fromZero.getSample (0, i), fromBuiltIn.getSample (0, i)) << i;
}

TEST (StripGlitch, DryOnlyIsBitExactAndChangesNoState)
{
    const auto input = test::drumHits (2, 20000, rate);
    auto glitch = preparedGlitch();
    MonstaFxSettings dryOnly;
    dryOnly.enabled = true; // recomputed from dry and wet: off

    const auto untouched = glitched (glitch, input, dryOnly);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (untouched.getSample (ch, i), input.getSample (ch, i));

    // A glitching run afterwards sounds as on a fresh stage.
    auto fresh = preparedGlitch();
    // Starts at 20000, exactly where the dry run ended, so no jump clears the history. Had the dry
    // run recorded its audio, this run could replay it and would differ from the fresh stage.
    const auto after = glitched (glitch, input, fullyWet(), 20000);
    const auto expected = glitched (fresh, input, fullyWet(), 20000);

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (after.getSample (0, i), expected.getSample (0, i)) << i;
}

TEST (StripGlitch, TheMixAddsTheWetGlitchToTheDrySignal)
{
    // out = level x glitched x wet + untouched x dry: with dry 0.75 and wet 0.25 the output is a quarter
    // of the fully wet one plus three quarters of the input.
    const auto input = test::drumHits (2, 30000, rate);
    auto wetStage = preparedGlitch();
    auto mixedStage = preparedGlitch();
    // Both stages must share the seed, or their slices would differ and the formula couldn't be
    // checked sample by sample.
    auto mixed = fullyWet (2024);
    mixed.dry = 0.75f;
    mixed.wet = 0.25f;

    const auto wet = glitched (wetStage, input, fullyWet (2024));
    const auto out = glitched (mixedStage, input, mixed);
    auto glitchHeard = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Exact equality works because 0.25 and 0.75 have exact float values and scaling by
            // 0.25 only shifts the exponent, so it adds no rounding of its own.
            ASSERT_EQ (out.getSample (ch, i), wet.getSample (ch, i) * 0.25f + input.getSample (ch, i) * 0.75f) << i;
            // If the wet signal equalled the input, the mix would equal it as well and the formula
            // would prove little, so an audible difference is required.
            glitchHeard = glitchHeard || std::abs (wet.getSample (ch, i) - input.getSample (ch, i)) > 0.05f;
        }
    }

    EXPECT_TRUE (glitchHeard);
}

TEST (StripGlitch, SlicesReplayTheSliceBefore)
{
    const auto input = ramp (2, 44100 * 4);
    auto glitch = preparedGlitch();
    const auto output = glitched (glitch, input, fullyWet (77));

    // Read after the render, since processing is what sets the parameters for seed 77. A fresh
    // stage might have another division and thus another grid.
    const auto grid = glitchSliceGrid (glitch.getParameters().divisionIndex, 120.0, rate);
    const auto length = grid.length;
    std::set<int> modesSeen;

    // Slice 0 has nothing before it to replay, and a slice cut off by the end of the input is left
    // out.
    for (std::int64_t slice = 1; (double) (slice + 1) * grid.sliceSamples < input.getNumSamples(); ++slice)
    {
        const auto event = glitch.makeSliceEvent (slice, length);

        // Crush and gate change the samples themselves, and a slice without a mode replays
        // nothing, so none of these can be compared with the slice before.
        if (event.crush || event.gate || event.mode == GlitchSliceEvent::none)
            continue;

        modesSeen.insert (event.mode);
        // Rounded from the exact position so that errors don't add up: with slices of 5512.5
        // samples, slice 2 starts at 11025, while 2 x 5513 would give 11026.
        const auto start = std::llround ((double) slice * grid.sliceSamples);

        // Away from the edge fades, each sample is the slice before at the mode's index.
        for (std::int64_t offset = 40; offset < length - 40; offset += 97)
        {
            std::int64_t index = 0;

            switch (event.mode)
            {
                case GlitchSliceEvent::repeat:
                    // With a length of 5513 and 8 repeats, a repeat is 689 samples long, so offset
                    // 700 plays index 11.
                    index = offset % (length / event.repeats);
                    break;
                case GlitchSliceEvent::window:
                    index = offset % event.windowLength + event.windowStart;
                    break;
                case GlitchSliceEvent::reverse:
                    index = length - offset - 1;
                    break;
                default:
                    index = (event.shift + offset) % length;
                    break;
            }

            // `start - length` is where the replayed stretch begins. A window can reach past its
            // end, so the index is held at the last sample.
            const auto source = start - length + std::min (index, length - 1);
            EXPECT_NEAR (output.getSample (1, (int) (start + offset)), event.level * input.getSample (1, (int) source), 1.0e-5f)
                << "slice " << slice << " mode " << event.mode << " offset " << offset;
        }
    }

    // Guards against a seed whose slices are nearly all skipped, which would let the loop pass
    // without checking much.
    EXPECT_GE (modesSeen.size(), 2u);
}

TEST (StripGlitch, NumbersOfTheSliceGridRepeatsAndCrush)
{
    const auto grid = glitchSliceGrid (2, 120.0, 44100.0);
    // A beat at 120 BPM lasts 0.5 s or 22050 samples, and this division is a quarter of it. The
    // whole-number length rounds 5512.5 up.
    EXPECT_DOUBLE_EQ (grid.sliceSamples, 5512.5);
    EXPECT_EQ (grid.length, 5513);

    // Tempo is limited to 45 to 240 BPM, but zero and negative values fall back to 120 and not to
    // the lower limit.
    EXPECT_EQ (glitchTempo (300.0), 240.0);
    EXPECT_EQ (glitchTempo (30.0), 45.0);
    EXPECT_EQ (glitchTempo (0.0), 120.0);
    EXPECT_EQ (glitchTempo (-5.0), 120.0);

    // 4 bits give steps of 1/16: 0.3 x 16 = 4.8 rounds to 5, and 5/16 = 0.3125. Input beyond full
    // scale is limited, so -2 gives -1.
    EXPECT_FLOAT_EQ (glitchQuantise (0.3f, 4), 0.3125f);
    EXPECT_FLOAT_EQ (glitchQuantise (-2.0f, 4), -1.0f);
    EXPECT_FLOAT_EQ (glitchQuantise (0.3f, 40), std::round (0.3f * 4096.0f) / 4096.0f); // at most 12 bits

    // A slice that draws 8 repeats keeps them at 100 samples and ends with 2 at 40 samples.
    auto glitch = preparedGlitch();
    glitch.generateParameters (GlitchProcessor::builtInSeed);
    auto found = false;

    for (std::int64_t slice = 0; slice < 100 && ! found; ++slice)
    {
        if (glitch.makeSliceEvent (slice, 100).repeats != 8)
            continue;

        found = true;
        // Same seed and slice, so the same draw; only the length differs. Eight repeats would be
        // 12 samples each at 100, but just 5 at 40, where 2 repeats of 20 remain.
        EXPECT_EQ (glitch.makeSliceEvent (slice, 40).repeats, 2);
    }

    EXPECT_TRUE (found);

    // A gated slice always keeps a step open.
    for (std::int64_t slice = 0; slice < 500; ++slice)
    {
        if (const auto event = glitch.makeSliceEvent (slice, 5513); event.gate)
        {
            // An empty mask would close every step and mute the whole slice.
            ASSERT_NE (event.gateMask, 0u);
        }
    }
}

TEST (StripGlitch, AJumpOrATempoMoveStartsTheHistoryOver)
{
    // Afterwards the first slices have no history: their source is the untouched signal, never what
    // was played before.
    const struct
    {
        const char* what;
        std::int64_t position;
        double bpm;
    } moves[] = {
        { "a jump", 10 * 44100, 120.0 },
        { "a tempo move of 0.1 BPM", 44100, 120.1 },
    };

    const auto input = ramp (1, 44100);

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.what);
        auto moved = preparedGlitch();
        // Run only to fill the history; its output isn't needed.
        glitched (moved, input, fullyWet (5), 0);
        const auto afterMove = glitched (moved, input, fullyWet (5), move.position, move.bpm);

        auto fresh = preparedGlitch();
        const auto fromFresh = glitched (fresh, input, fullyWet (5), move.position, move.bpm);

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (afterMove.getSample (0, i), fromFresh.getSample (0, i)) << i;
    }
}

TEST (StripGlitch, ANewSeedTakesHoldWithinASliceThatGoesOn)
{
    // The seed changes between two blocks of one slice (every slice is longer than the first block):
    // the second block follows the new seed as if it had been set all along. The seeds share a slice
    // length, so only the seed tells their slices apart.
    constexpr std::uint32_t oldSeed = 5;
    auto newSeed = oldSeed + 1;

    // The search starts one above the old seed, so the two always differ, and ends at the first
    // seed with the same division.
    while (glitchParametersFor (newSeed).divisionIndex != glitchParametersFor (oldSeed).divisionIndex)
        ++newSeed;

    const auto input = ramp (1, 2048);
    // Two full blocks of 512, so the seed changes exactly on a block boundary.
    const auto half = 1024;
    juce::AudioBuffer<float> firstHalf (1, half), secondHalf (1, half);
    firstHalf.copyFrom (0, 0, input, 0, 0, half);
    secondHalf.copyFrom (0, 0, input, 0, half, half);

    const auto secondHalfAfter = [&] (std::uint32_t firstSeed, std::uint32_t secondSeed)
    {
        auto glitch = preparedGlitch();
        glitched (glitch, firstHalf, fullyWet (firstSeed));
        // Continues at 1024, where the first half ended. Any other position would count as a jump,
        // and the restart would hide whether the new seed took hold.
        return glitched (glitch, secondHalf, fullyWet (secondSeed), half);
    };

    const auto afterChange = secondHalfAfter (oldSeed, newSeed);
    const auto alongNewSeed = secondHalfAfter (newSeed, newSeed);
    const auto alongOldSeed = secondHalfAfter (oldSeed, oldSeed);
    auto differsFromOld = false;

    for (int i = 0; i < half; ++i)
    {
        ASSERT_EQ (afterChange.getSample (0, i), alongNewSeed.getSample (0, i)) << i;
        differsFromOld = differsFromOld || afterChange.getSample (0, i) != alongOldSeed.getSample (0, i);
    }

    EXPECT_TRUE (differsFromOld); // the seeds glitch this stretch differently
}
