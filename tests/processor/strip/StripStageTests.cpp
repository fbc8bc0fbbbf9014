/*
 * Checks the strip's compressor, transient, reverb and stereo stages and its level math against
 * numbers worked out by hand or against reference functions. Most stage tests build a drum-hit
 * signal, prepare a fresh stage state, run it in place through an audio block and compare the
 * result sample by sample with the untouched input. A stage must be prepared before it processes,
 * and its state lives on between calls, so tests that need a clean start construct a new state or
 * reset the old one. The eight-lane code is held to bit equality with the one-float code and is
 * skipped on processors without AVX.
 */
#include "processor/strip/StripAvx.h"
#include "processor/strip/StripDsp.h"
#include "processor/strip/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace dsg;

namespace
{
    // Sample counts written out below depend on this rate: 2646 samples are 60 ms and 220 samples
    // are about 5 ms, so changing it means recomputing them.
    constexpr double rate = 44100.0;

    // The stage writes through the block into the buffer it refers to, so the work is done on a
    // copy and the caller's input stays intact for the comparison.
    juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& input, const std::function<void (const juce::dsp::AudioBlock<float>&)>& process)
    {
        auto buffer = input;
        process (juce::dsp::AudioBlock<float> (buffer));
        return buffer;
    }
} // namespace

TEST (StripCompressor, TimingAndSofteningFollowTheCharacter)
{
    struct Case
    {
        float attackMs;
        int character;
        float coreAttackMs, softeningDepth;
    };

    // For character 0 the core attack is 0.82 of the setting: 14 ms gives 11.48, 2 ms gives 1.64
    // and 80 ms gives 65.6. The softening is at its full 0.11 for the 2 ms attack, almost gone at
    // 14 ms and zero at 80 ms.
    for (const auto& c : { Case { 14.0f, 0, 11.48f, 0.11f * 0.052f },
                           Case { 2.0f, 0, 1.64f, 0.11f },
                           Case { 2.0f, 1, 4.5f, 0.24f * 0.75f }, // punch keeps at least 4.5 ms
                           Case { 80.0f, 0, 65.6f, 0.0f } })
    {
        CompressorSettings settings;
        settings.attackMs = c.attackMs;
        settings.character = c.character;
        const auto timing = compressorTimingFor (settings);
        EXPECT_NEAR (timing.attackMs, c.coreAttackMs, 1.0e-4f) << c.attackMs << " " << c.character;
        EXPECT_NEAR (timing.softeningDepth, c.softeningDepth, 1.0e-5f) << c.attackMs << " " << c.character;
    }

    CompressorSettings glue;
    // The default settings should release in 145 * 1.12 + 12 = 174.4 ms, while character 1
    // shortens that to 145 * 0.84 = 121.8 ms.
    EXPECT_FLOAT_EQ (compressorTimingFor (glue).releaseMs, 145.0f * 1.12f + 12.0f);
    glue.character = 1;
    EXPECT_FLOAT_EQ (compressorTimingFor (glue).releaseMs, 145.0f * 0.84f);
}

TEST (StripCompressor, MixAddsTheUntrimmedInputBack)
{
    CompressorSettings settings;
    settings.enabled = true;
    settings.thresholdDb = -30.0f;
    settings.ratio = 6.0f;
    // A trim of 6 dB about doubles the level into the compressor. A dry path that took the trimmed
    // signal by mistake would therefore miss the expected mix by far more than the tolerance.
    settings.inputTrimDb = 6.0f;

    // Each run gets its own stage, so no envelope or makeup gain carries over from one mix to the
    // next and the outputs differ by the mix alone.
    auto run = [&] (float mix)
    {
        settings.mix = mix;
        CompressorStageState stage;
        stage.prepare (test::stripSpec (rate, 4096));
        // The generator starts from a fixed seed, so this signal equals the `input` made below,
        // sample for sample.
        return processed (test::drumHits (2, 4096, rate), [&] (const juce::dsp::AudioBlock<float>& b)
                          { stage.process (b, settings); });
    };

    const auto input = test::drumHits (2, 4096, rate);
    const auto wet = run (1.0f);
    // Guards the mix check: if the compressor changed nothing, wet and dry would be the same
    // signal and the weighted sum would hold for any mix.
    auto compressed = false;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            compressed = compressed || std::abs (wet.getSample (ch, i) - input.getSample (ch, i)) > 0.01f;

    EXPECT_TRUE (compressed);

    // The mix weighs the untrimmed input against the fully wet output: 0.75 dry and 0.25 wet at 0.25.
    for (const auto mix : { 0.25f, 0.5f, 0.9f })
    {
        const auto mixed = run (mix);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (mixed.getSample (ch, i), (1.0f - mix) * input.getSample (ch, i) + mix * wet.getSample (ch, i), 1.0e-6f) << mix;
    }
}

TEST (StripCompressor, MakeupGainMovesOneStepPerBlock)
{
    CompressorSettings settings;
    settings.enabled = true;
    settings.mix = 1.0f;
    settings.saturation = 0.5f; // no compression below the threshold: the target is 0.7 dB from saturation

    CompressorStageState stage;
    stage.prepare (test::stripSpec (rate, 64));
    juce::AudioBuffer<float> quiet (2, 64);
    // Silence stays below the threshold, so gain reduction adds nothing to the makeup target.
    quiet.clear();

    stage.process (juce::dsp::AudioBlock<float> (quiet), settings);
    // The smoothing coefficient is that of one sample at 45 ms, yet it is applied once per block.
    // From zero, one step covers 1 - c = 0.000504 of the way to 0.7 dB, about 0.00035 dB. Stepping
    // for each of the 64 samples would reach about 0.022 dB and fail.
    const auto c = (float) std::exp (-1.0 / (rate * 0.045));
    EXPECT_NEAR (stage.getMakeupDb(), (1.0f - c) * 0.7f, 1.0e-7f);

    settings.autoMakeup = false;
    stage.process (juce::dsp::AudioBlock<float> (quiet), settings);
    // Switching the automatic makeup off takes the gain to exactly zero within one block; it
    // doesn't glide down.
    EXPECT_EQ (stage.getMakeupDb(), 0.0f);
}

TEST (StripCompressor, TheGainCurveHasTheSameBitsWithAndWithoutAvx)
{
    if (! processorHasAvx())
        GTEST_SKIP() << "this processor has no AVX";

    // Drum hits loud and quiet, odd block lengths (eight-sample steps and the rest), extreme levels
    // and a burst of infinities and NaN that takes the envelope to NaN and back after a reset.
    auto input = test::drumHits (2, 6000, rate);
    input.applyGain (0, 3000, 40.0f);
    const float extremes[] = { 1.0e30f, -1.0e-30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3.0e38f };

    // The extremes land on alternating channels from sample 4500 to 4535, so both channels see an
    // infinity, and only channel 0 is fed the NaN directly.
    for (int k = 0; k < (int) std::size (extremes); ++k)
        input.setSample (k % 2, 4500 + 7 * k, extremes[k]);

    // The largest size, 300, is also the block size the stage is prepared for. One round of the
    // six sizes covers 730 samples.
    const int blockSizes[] = { 128, 37, 256, 300, 8, 1 };

    for (const auto ratio : { 1.5f, 4.0f, 20.0f })
    {
        CompressorSettings settings;
        settings.enabled = true;
        settings.mix = 1.0f;
        settings.thresholdDb = -30.0f;
        settings.ratio = ratio;
        settings.saturation = 0.3f;

        // Both runs start from their own copy of the same input: index 0 takes the AVX path and
        // index 1 the plain one.
        std::array<juce::AudioBuffer<float>, 2> outputs { input, input };

        for (const auto avx : { true, false })
        {
            CompressorStageState stage;
            stage.prepare (test::stripSpec (rate, 300));
            stage.setWideRegisters (avx);
            auto& buffer = outputs[avx ? 0 : 1];

            for (int start = 0, b = 0; start < buffer.getNumSamples(); ++b)
            {
                const auto n = std::min (blockSizes[(size_t) b % std::size (blockSizes)], buffer.getNumSamples() - start);

                // With these block sizes the condition holds once per run, at sample 5110, where
                // the block is 128 long and 5110 - 128 = 4982. That lies after the extremes, so
                // the remaining samples compare the two paths from a reset state.
                if (start >= 5000 && start - n < 5000)
                    stage.reset();

                stage.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) n), settings);
                start += n;
            }
        }

        // Bytes are compared because a NaN is unequal to itself and -0 equals 0 under ==, so a
        // float comparison would reject matching NaNs and miss a differing zero sign.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (outputs[0].getReadPointer (ch), outputs[1].getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples()), 0) << "ratio " << ratio << ", channel " << ch;
    }
}

TEST (StripTransient, NeutralLeavesTheSignalAndGainAloneIsAPlainMultiply)
{
    const auto input = test::drumHits (2, 8192, rate);
    TransientStageState stage;
    stage.prepare (rate);

    // Default settings must return the input exactly, hence the equality check below with no
    // tolerance.
    const auto neutral = processed (input, [&] (const juce::dsp::AudioBlock<float>& b)
                                    { stage.process (b, DrumTransientSettings {}); });

    DrumTransientSettings gainOnly;
    // 6 dB is a factor of 10^(6/20) = 1.99526. The stage isn't reset after the neutral run, so the
    // plain multiply must also hold with whatever state that run left behind.
    gainOnly.gainDb = 6.0f;
    const auto louder = processed (input, [&] (const juce::dsp::AudioBlock<float>& b)
                                   { stage.process (b, gainOnly); });

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            EXPECT_EQ (neutral.getSample (ch, i), input.getSample (ch, i));
            EXPECT_NEAR (louder.getSample (ch, i), 1.99526f * input.getSample (ch, i), 1.0e-5f);
        }
    }
}

TEST (StripTransient, AttackLiftsTheHitAgainstItsTail)
{
    // The spacing equals the length, so the buffer holds a single hit of 100 ms and the tail
    // window isn't disturbed by a second one.
    const auto input = test::drumHits (1, 4410, rate, 4410);
    DrumTransientSettings punchy;
    punchy.attack = 1.0f;
    punchy.sustain = 0.0f;

    TransientStageState stage;
    stage.prepare (rate);
    const auto output = processed (input, [&] (const juce::dsp::AudioBlock<float>& b)
                                   { stage.process (b, punchy); });

    // Head (first 5 ms) against tail (the last 50 ms): the ratio grows.
    auto ratio = [] (const juce::AudioBuffer<float>& b)
    { return b.getRMSLevel (0, 0, 220) / b.getRMSLevel (0, 2200, 2200); };

    // Dividing head by tail cancels any overall gain, so only a change in the shape of the hit can
    // pass; louder output alone would not.
    EXPECT_GT (ratio (output), 1.5f * ratio (input));
}

TEST (StripReverb, PredelayReachesAtMost60Milliseconds)
{
    DrumReverbState stage;
    stage.prepare (test::stripSpec (rate, 512));
    EXPECT_EQ (stage.getMaxPredelay(), 2646);

    DrumReverbSettings settings;
    settings.enabled = true;
    settings.mix = 1.0f;

    // Times are rounded to the nearest sample: 18 ms is 793.8 samples, which becomes 794, where
    // truncation would give 793.
    for (const auto& [ms, samples] : { std::pair { 60.0f, 2646 }, std::pair { 0.0f, 0 }, std::pair { 18.0f, 794 } })
    {
        settings.predelayMs = ms;
        EXPECT_EQ (stage.predelaySamples (settings), samples) << ms;
    }

    // A fully wet impulse stays silent until the predelay has passed.
    settings.predelayMs = 80.0f; // used as 60
    juce::AudioBuffer<float> impulse (2, 8192);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);

    // The stage is prepared for blocks of 512, so the impulse goes through in 16 such blocks and
    // the delay has to carry across their borders.
    for (int start = 0; start < impulse.getNumSamples(); start += 512)
        stage.process (juce::dsp::AudioBlock<float> (impulse).getSubBlock ((size_t) start, 512), settings);

    // The tolerance covers the dry impulse at sample 0, since the cosine of a float half pi is a
    // tiny value and not exactly zero.
    EXPECT_LT (impulse.getMagnitude (0, 2646), 1.0e-6f);
    EXPECT_GT (impulse.getMagnitude (0, 2646, 8192 - 2646), 1.0e-3f);
}

TEST (StripReverb, TheBalanceIsolatesOneRoomAndTheMixKeepsPower)
{
    DrumReverbSettings settings;
    settings.enabled = true;
    settings.mix = 0.5f;

    settings.erTail = 0.0f;
    EXPECT_EQ (drumReverbMixFor (settings, rate).tailWeight, 0.0f);
    EXPECT_GT (drumReverbMixFor (settings, rate).earlyWeight, 0.6f);

    settings.erTail = 1.0f;
    EXPECT_NEAR (drumReverbMixFor (settings, rate).earlyWeight, 0.0f, 1.0e-6f);
    EXPECT_GT (drumReverbMixFor (settings, rate).tailWeight, 0.6f);

    // At a mix of 0.5 both gains are cos (pi / 4) = 0.70711, and their squares add up to 1.
    EXPECT_NEAR (drumReverbMixFor (settings, rate).dryGain, 0.70711f, 1.0e-5f);
    EXPECT_NEAR (drumReverbMixFor (settings, rate).wetGain, 0.70711f, 1.0e-5f);

    settings.mix = 1.0f;
    EXPECT_NEAR (drumReverbMixFor (settings, rate).dryGain, 0.0f, 1.0e-6f);
}

TEST (StripReverb, TheMixWeighsDryAndWetAtConstantPower)
{
    // Until the predelay has passed the rooms are silent, so the output is the dry signal at the dry
    // gain, cos (mix pi / 2): 0.924 at a mix of 0.25, not the wet gain's 0.383.
    for (const auto mix : { 0.25f, 0.6f })
    {
        DrumReverbSettings settings;
        settings.enabled = true;
        settings.mix = mix;
        // 40 ms is 1764 samples, so with hits every 1000 samples two of them start inside the
        // window where only the dry signal may be heard.
        settings.predelayMs = 40.0f;

        DrumReverbState stage;
        stage.prepare (test::stripSpec (rate, 512));
        const auto input = test::drumHits (2, 4096, rate, 1000);
        auto output = input;

        for (int start = 0; start < output.getNumSamples(); start += 512)
            stage.process (juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, 512), settings);

        const auto delay = stage.predelaySamples (settings);
        const auto dryGain = std::cos (mix * juce::MathConstants<float>::halfPi);
        ASSERT_EQ (drumReverbMixFor (settings, rate).dryGain, dryGain);
        // Shows that the rooms do sound after the predelay; without it a stage that only scaled
        // the dry signal would pass.
        auto wetHeard = false;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < delay; ++i)
                ASSERT_NEAR (output.getSample (ch, i), dryGain * input.getSample (ch, i), 1.0e-7f) << mix;

            for (int i = delay; i < input.getNumSamples(); ++i)
                wetHeard = wetHeard || std::abs (output.getSample (ch, i) - dryGain * input.getSample (ch, i)) > 1.0e-3f;
        }

        EXPECT_TRUE (wetHeard) << mix;
    }
}

TEST (StripStereo, PanWidthAndMonoBuffers)
{
    const auto input = test::drumHits (2, 4096, rate);
    StereoFieldState stage;
    stage.prepare (rate);

    SoundLayerState hardRight;
    hardRight.pan = 1.0f;
    const auto right = processed (input, [&] (const juce::dsp::AudioBlock<float>& b)
                                  { stage.process (b, hardRight); });
    // The range starts at sample 0, so the pan has to be fully in force from the first sample,
    // with no fade from the centre.
    EXPECT_LT (right.getMagnitude (0, 0, 4096), 1.0e-6f);
    EXPECT_GT (right.getMagnitude (1, 0, 4096), 0.1f);

    // A centred signal at width 1.2 comes out at 0.7043 of its level on both channels.
    juce::AudioBuffer<float> centred (2, 4096);
    // Both channels get the same samples, so there is no difference between them for the width to
    // act on, only its effect on the common level.
    for (int ch = 0; ch < 2; ++ch)
        centred.copyFrom (ch, 0, input, 0, 0, 4096);

    SoundLayerState wider;
    wider.width = 1.2f;
    // Clears what the hard-right run left in the stage, because the check below compares from the
    // very first sample.
    stage.reset();
    const auto out = processed (centred, [&] (const juce::dsp::AudioBlock<float>& b)
                                { stage.process (b, wider); });
    // The numbers run (0.88 + 0.14) / 1.024 = 0.99609, times cos (pi / 4) = 0.70711, which gives
    // 0.7043.
    const auto expected = (0.88f + 0.28f * 0.5f) / 1.024f * std::cos (juce::MathConstants<float>::pi / 4.0f);
    EXPECT_NEAR (expected, 0.7043f, 1.0e-4f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            EXPECT_NEAR (out.getSample (ch, i), expected * centred.getSample (ch, i), 1.0e-6f);

    // A mono buffer passes untouched.
    juce::AudioBuffer<float> mono (1, 4096);
    mono.copyFrom (0, 0, input, 0, 0, 4096);
    // Uses the pan that silenced the first channel in stereo, so an unchanged mono channel proves
    // that the pan isn't applied to it.
    const auto monoOut = processed (mono, [&] (const juce::dsp::AudioBlock<float>& b)
                                    { stage.process (b, hardRight); });

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (monoOut.getSample (0, i), mono.getSample (0, i));
}

TEST (StripMath, TanhStaysWithinAMillionthOfTheExactOne)
{
    auto worst = 0.0;

    // Sweeps -12 to 12 in steps of 0.00001. The error is relative, except at zero, where the exact
    // value is 0 and dividing by it isn't possible.
    for (int i = -1200000; i <= 1200000; ++i)
    {
        const auto x = (float) i * 1.0e-5f;
        const auto exact = std::tanh ((double) x);
        const auto error = std::abs ((double) fastTanh (x) - exact);
        worst = std::max (worst, exact != 0.0 ? error / std::abs (exact) : error);
    }

    EXPECT_LT (worst, 1.0e-6);
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_NEAR (fastTanh (40.0f), 1.0f, 1.0e-6f);
    EXPECT_EQ (fastTanh (-1.0e30f), -fastTanh (1.0e30f));
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (StripMath, TheLevelHelpersKeepNaNOfEitherSignAsStdMaxAndStdClampDo)
{
    // Inf - Inf in a level follower gives a NaN with the sign bit set; a helper that turned it into a
    // level would hide the bad state from the strip, which resets a stage only on output that is not
    // finite.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto followerNaN = levelFromBits ((std::int32_t) 0xffc00000u);
    const auto denormal = std::numeric_limits<float>::denorm_min();
    // Makes sure the bit pattern really is a NaN with its sign bit set; otherwise the loop would
    // not cover that case.
    ASSERT_TRUE (std::isnan (followerNaN) && std::signbit (followerNaN));

    for (const auto x : { 0.0f, -0.0f, denormal, -denormal, 0.1f, -0.1f, 0.32f, 1.0f, 4.0f, 5.0f, -5.0f, infinity, -infinity, nan, followerNaN })
    {
        SCOPED_TRACE (x);
        const auto larger = largerLevel (x, 0.0f), clamped = clampLevel (x, transientMinGain, transientMaxGain);
        // The argument order matters: std::max (x, 0.0f) returns its first argument when the
        // comparison is false, so a NaN in x comes through, while std::max (0.0f, x) would return
        // 0.
        const auto expectedLarger = std::max (x, 0.0f), expectedClamped = std::clamp (x, transientMinGain, transientMaxGain);

        EXPECT_EQ (std::isnan (larger), std::isnan (expectedLarger));
        EXPECT_EQ (std::isnan (clamped), std::isnan (expectedClamped));

        // A NaN never compares equal, so values are compared only for numbers; the two checks
        // above already cover NaN.
        if (! std::isnan (expectedLarger))
        {
            EXPECT_EQ (larger, expectedLarger);
            EXPECT_EQ (clamped, expectedClamped);
        }
    }
}

#if DSG_HAS_AVX_VERSIONS
namespace
{
    // The eight-lane helpers on `inputs` (a whole number of eights): tanh, the magnitude clamped to
    // 0.05 and to 8, the level above zero and the level clamped to the transient's gain range.
    DSG_AVX_TARGET void eightLaneForms (const std::vector<float>& inputs, std::array<std::vector<float>, 5>& outputs)
    {
        for (auto& out : outputs)
            out.resize (inputs.size());

        // Each step reads and writes eight floats, so a length that isn't a multiple of eight
        // would run past the end of the vectors.
        for (size_t i = 0; i < inputs.size(); i += 8)
        {
            const auto x = avx::load<1> (inputs.data() + i);
            avx::store (outputs[0].data() + i, avx::fastTanh (x));
            avx::store (outputs[1].data() + i, avx::clampMagnitude (x, avx::splat<1> (0.05f)));
            avx::store (outputs[2].data() + i, avx::clampMagnitude (x, avx::splat<1> (8.0f)));
            avx::store (outputs[3].data() + i, avx::largerLevelThanZero (x));
            avx::store (outputs[4].data() + i, avx::clampLevel (x, avx::splat<1> (transientMinGain), avx::splat<1> (transientMaxGain)));
        }
    }
} // namespace

TEST (StripMath, TheEightLaneHelpersGiveTheBitsOfTheOneFloatOnes)
{
    // Must come before the helper is called, since executing AVX instructions on a processor
    // without them ends the whole test program.
    if (! processorHasAvx())
        GTEST_SKIP() << "no AVX on this processor";

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto denormal = std::numeric_limits<float>::denorm_min();
    std::vector<float> inputs { 0.0f, 0.05f, 0.32f, 4.0f, 8.0f, std::nextafter (8.0f, 9.0f), 40.0f, 1.0e30f, infinity, nan, denormal, 1.0e-30f };

    // The count is fixed before the loop because every push makes the vector longer; testing
    // against the live size would never end.
    for (size_t i = 0, n = inputs.size(); i < n; ++i)
        inputs.push_back (-inputs[i]); // -0 and a NaN with its sign bit set among them

    for (int i = -12000; i <= 12000; ++i)
        inputs.push_back ((float) i * 1.0e-3f);

    // 24 special values and 24001 steps make 24025 inputs, which are padded with 0.5 to 24032, or
    // 3004 groups of eight.
    inputs.resize ((inputs.size() + 7) / 8 * 8, 0.5f);

    std::array<std::vector<float>, 5> outputs;
    eightLaneForms (inputs, outputs);

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto x = inputs[i];
        // The order must match the output indices filled by `eightLaneForms`, as `form` indexes
        // both.
        const std::array<float, 5> expected { fastTanh (x), clampMagnitude (x, 0.05f), clampMagnitude (x, 8.0f), largerLevel (x, 0.0f), clampLevel (x, transientMinGain, transientMaxGain) };

        for (size_t form = 0; form < expected.size(); ++form)
            ASSERT_EQ (levelBits (outputs[form][i]), levelBits (expected[form])) << "form " << form << ", x " << x;
    }
}
#endif
