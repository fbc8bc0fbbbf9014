/*
 * Checks the channel strip of a sound layer from the outside: when a layer counts as active,
 * whether an inactive one stays bit exact, the order of the stages, the sanitising of settings,
 * and the behaviour on bad samples, at other rates and after a second prepare. Audio is cut into
 * blocks with a transport for each, and one ChannelStripState carries the stages' history from
 * block to block. The order test compares the strip with a reference that drives the same stages
 * by hand. A state is prepared with a rate and block size before it processes anything, and a
 * fresh one is used where earlier audio must not leak in.
 */
#include "processor/strip/StripTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dsg;

namespace
{
    constexpr double rate = 44100.0;
    // Also the block size handed to stripSpec, so no block a test processes is longer than the
    // strip was prepared for.
    constexpr int blockSize = 512;

    // Runs `process` on consecutive blocks of the buffer, each with its transport.
    void inBlocks (juce::AudioBuffer<float>& buffer, int size, double sampleRate, const std::function<void (const juce::dsp::AudioBlock<float>&, const BlockTransportInfo&)>& process)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += size)
        {
            // The last block may be shorter: 20000 samples in blocks of 512 give 39 full blocks
            // (19968 samples) and one of 32.
            const auto length = std::min (size, buffer.getNumSamples() - start);
            // The sub-block points into the buffer's own memory, so whatever `process` writes
            // lands in the caller's buffer. The transport position equals the offset in the
            // buffer, which makes every run start at position 0 unless the callback builds its own
            // transport.
            process (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) length), test::transportAt (start, sampleRate));
        }
    }

    // Compares without tolerance, and a NaN on either side counts as a difference. Sizes come from
    // `a` alone, so `b` must have at least as many channels and samples.
    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;

        return true;
    }

    // Returns the largest absolute sample of all channels, or 0 for an empty buffer. It can't
    // stand in for a NaN check, because std::max keeps the old peak when compared with NaN; pair
    // it with allFinite.
    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        auto peak = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

        return peak;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // The stages of a strip, run one by one on their own states in an order the test names.
    enum class Stage
    {
        compressor,
        eq,
        glitch,
        transient,
        reverb,
        stereo
    };

    // Builds the reference for the order test, in place. A single prepared state serves the whole
    // run, so filters, envelopes and tails continue across blocks just as they do inside the
    // strip.
    void runStagesByHand (juce::AudioBuffer<float>& buffer, const SoundLayerState& layer, std::initializer_list<Stage> order)
    {
        ChannelStripState s;
        prepareChannelStrip (s, test::stripSpec (rate, blockSize));
        // The stages are called directly with their settings here, while the strip is handed the
        // raw layer. Sanitising first puts both paths on the same values; otherwise an exact
        // comparison could fail for reasons other than order.
        const auto l = sanitiseStripLayer (layer);

        // The loop over the order sits inside the block callback: a block passes through all
        // listed stages before the next block begins. Only the glitch needs the transport, and the
        // stereo field reads the whole layer instead of a settings block.
        inBlocks (buffer, blockSize, rate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
                  {
                      for (const auto stage : order)
                      {
                          switch (stage)
                          {
                              case Stage::compressor: s.compressorStage.process (block, l.compressor); break;
                              case Stage::eq: s.eqBands.process (block, l.eq); break;
                              case Stage::glitch: s.glitch.process (block, l.monstaFx, transport); break;
                              case Stage::transient: s.transientStage.process (block, l.drumTransient); break;
                              case Stage::reverb: s.reverbStage.process (block, l.drumReverb); break;
                              case Stage::stereo: s.stereoFieldStage.process (block, l); break;
                          }
                      } });
    }

    // Renders a copy, so the caller's input stays usable as the reference. Each call prepares its
    // own strip, so two renders of the same input differ only through their layers or rates.
    juce::AudioBuffer<float> throughStrip (const juce::AudioBuffer<float>& input, const SoundLayerState& layer, double sampleRate = rate)
    {
        auto buffer = input;
        ChannelStripState strip;
        prepareChannelStrip (strip, test::stripSpec (sampleRate, blockSize));
        inBlocks (buffer, blockSize, sampleRate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
                  { processChannelStrip (block, layer, strip, transport); });
        return buffer;
    }
} // namespace

// Every row changes a fresh default layer, so the result is due to that change alone. Pairs of
// rows close in on the tolerances: compression 0.001 is still inactive and 0.002 is active, and a
// transient gain of 0.04 dB is inactive while 0.06 dB is active. Other rows show that a value can
// be set without effect, such as a compressor without mix or a pan with the stereo field off.
TEST (SoundLayerActivity, ADefaultLayerIsInactiveAndEachStageOrMacroWakesIt)
{
    struct Case
    {
        const char* name;
        std::function<void (SoundLayerState&)> change;
        bool active;
    };

    const Case cases[] = {
        { "default", [] (SoundLayerState&) {}, false },
        { "one band on", [] (SoundLayerState& l)
          { l.eq.bands[5].enabled = true; },
          true },
        { "compression macro", [] (SoundLayerState& l)
          { l.compression = 0.002f; },
          true },
        { "compression macro within tolerance", [] (SoundLayerState& l)
          { l.compression = 0.001f; },
          false },
        { "compressor block", [] (SoundLayerState& l)
          { l.compressor.enabled = true; l.compressor.mix = 0.3f; },
          true },
        { "compressor on without mix", [] (SoundLayerState& l)
          { l.compressor.enabled = true; },
          false },
        { "reverb macro", [] (SoundLayerState& l)
          { l.reverb = 0.2f; },
          true },
        { "reverb block", [] (SoundLayerState& l)
          { l.drumReverb.enabled = true; l.drumReverb.mix = 0.2f; },
          true },
        { "transient attack", [] (SoundLayerState& l)
          { l.drumTransient.attack = 0.01f; },
          true },
        { "transient sustain", [] (SoundLayerState& l)
          { l.drumTransient.sustain = 0.26f; },
          true },
        { "transient gain within tolerance", [] (SoundLayerState& l)
          { l.drumTransient.gainDb = 0.04f; },
          false },
        { "transient gain", [] (SoundLayerState& l)
          { l.drumTransient.gainDb = 0.06f; },
          true },
        { "transient limit", [] (SoundLayerState& l)
          { l.drumTransient.limit = true; },
          true },
        { "glitch wet", [] (SoundLayerState& l)
          { l.monstaFx.enabled = true; l.monstaFx.wet = 0.2f; },
          true },
        { "glitch wet, stored as off", [] (SoundLayerState& l)
          { l.monstaFx.wet = 0.2f; },
          false },
        { "pan", [] (SoundLayerState& l)
          { l.pan = 0.01f; },
          true },
        { "pan, stereo field off", [] (SoundLayerState& l)
          { l.pan = 1.0f; l.stereoFieldEnabled = false; },
          false },
        { "focus", [] (SoundLayerState& l)
          { l.stereoFieldFocus = 0.6f; },
          true },
        { "edge", [] (SoundLayerState& l)
          { l.stereoFieldEdge = 0.01f; },
          true },
        { "air spread alone", [] (SoundLayerState& l)
          { l.stereoFieldAirSpread = 1.0f; },
          false },
    };

    for (const auto& c : cases)
    {
        SoundLayerState layer;
        c.change (layer);
        EXPECT_EQ (layer.hasActiveProcessing(), c.active) << c.name;
    }
}

TEST (StripChannel, ADefaultLayerLeavesEveryBlockBitExact)
{
    const auto input = test::drumHits (2, 20000, rate);
    ChannelStripState strip;
    prepareChannelStrip (strip, test::stripSpec (rate, blockSize));

    auto buffer = input;
    // Collects the return values of all blocks, so a single block that reports processing is
    // enough to fail the test. In the callback the strip call stands left of `||`; the other way
    // round, short-circuiting would skip processing after the first true.
    auto anyRan = false;
    inBlocks (buffer, blockSize, rate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
              { anyRan = processChannelStrip (block, SoundLayerState {}, strip, transport) || anyRan; });

    // Checked apart from the samples: a strip that did run its stages but happened to reproduce
    // the input would pass the comparison and fail here.
    EXPECT_FALSE (anyRan);
    EXPECT_TRUE (sameSamples (buffer, input));
}

TEST (StripChannel, StagesRunInTheirOrder)
{
    // Settings under which the two orders can't sound alike. With the EQ first, its 12 dB boost
    // reaches the compressor, and at a ratio of 8 about 12 / 8 = 1.5 dB of it remains above the
    // threshold. With the compressor first, the boost is added afterwards and stays whole.
    auto compressorAndEq = [] (int order)
    {
        SoundLayerState l;
        l.eq.bands[2].enabled = true;
        l.eq.bands[2].gainDb = 12.0f;
        l.compressor.enabled = true;
        l.compressor.mix = 1.0f;
        l.compressor.thresholdDb = -30.0f;
        l.compressor.ratio = 8.0f;
        l.compressor.order = order;
        l.deriveMacros();
        return l;
    };

    // Only the glitch and the transient stage are changed from their defaults, which is why the
    // hand-run order for these layers lists just those two.
    auto glitchAndTransient = [] (int order)
    {
        SoundLayerState l;
        l.monstaFx.dry = 0.3f;
        l.monstaFx.wet = 0.9f;
        l.monstaFx.order = order;
        l.drumTransient.attack = 0.8f;
        l.drumTransient.sustain = 0.0f;
        l.drumTransient.limit = true;
        l.deriveMacros();
        return l;
    };

    // The stored stereo-field order changes nothing: the stereo field always runs last.
    auto everyStageStereoOrder1 = test::everyStageLayer();
    everyStageStereoOrder1.stereoFieldOrder = 1;

    struct Case
    {
        const char* name;
        SoundLayerState layer;
        // The array behind this list lives as long as `cases`, because the rows are initialised
        // directly with braces. Filling a Case by later assignment or in a helper function would
        // leave the list pointing at a dead array.
        std::initializer_list<Stage> order;
    };

    const Case cases[] = {
        { "compressor order 1", compressorAndEq (1), { Stage::compressor, Stage::eq } },
        { "compressor order 2", compressorAndEq (2), { Stage::eq, Stage::compressor } },
        { "glitch order 0", glitchAndTransient (0), { Stage::glitch, Stage::transient } },
        { "glitch order 1", glitchAndTransient (1), { Stage::transient, Stage::glitch } },
        { "every stage, stereo field last", everyStageStereoOrder1, { Stage::eq, Stage::compressor, Stage::glitch, Stage::transient, Stage::reverb, Stage::stereo } },
    };

    // Impulses a little over a slice apart, so the glitch has history to play from.
    juce::AudioBuffer<float> impulses (2, 30000);
    // juce::AudioBuffer doesn't zero its memory when constructed with a size, so without this the
    // gaps between the impulses would hold arbitrary values.
    impulses.clear();
    // Places ten impulses, at 0 to 27009. As 3001 is no multiple of 512, they fall at different
    // offsets within their blocks, and the unequal channel levels would show up swapped or merged
    // channels.
    for (int i = 0; i < impulses.getNumSamples(); i += 3001)
        for (int ch = 0; ch < 2; ++ch)
            impulses.setSample (ch, i, ch == 0 ? 0.9f : 0.7f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both renders use the same block size, rate and transport, so exact equality is a fair
        // demand. Cutting one of them differently could change the result even with the right
        // order.
        auto expected = impulses;
        runStagesByHand (expected, c.layer, c.order);
        EXPECT_TRUE (sameSamples (throughStrip (impulses, c.layer), expected));
    }

    // The order matters for these settings, so the cases above tell the orders apart.
    EXPECT_FALSE (sameSamples (throughStrip (impulses, compressorAndEq (1)), throughStrip (impulses, compressorAndEq (2))));
    EXPECT_FALSE (sameSamples (throughStrip (impulses, glitchAndTransient (0)), throughStrip (impulses, glitchAndTransient (1))));
}

TEST (StripChannel, SanitisingClampsBandsAndRebuildsBlocksFromMacros)
{
    SoundLayerState layer;
    // The fields are enabled, frequency, gain, q and shape, and each number lies outside its
    // range. The checks below expect the nearest limit: 10 Hz becomes 20, 30 dB becomes 24, q 0
    // becomes 0.1 and shape 7 becomes 2.
    layer.eq.bands[4] = { true, 10.0f, 30.0f, 0.0f, 7 };
    layer.compression = 0.6f; // its block is still off
    layer.pan = 3.0f;

    const auto l = sanitiseStripLayer (layer);
    EXPECT_EQ (l.eq.bands[4].freqHz, 20.0f);
    EXPECT_EQ (l.eq.bands[4].gainDb, 24.0f);
    EXPECT_EQ (l.eq.bands[4].q, 0.1f);
    EXPECT_EQ (l.eq.bands[4].shape, 2);
    EXPECT_EQ (l.pan, 1.0f);
    // The compression macro of 0.6 switches the block on and becomes its mix, although the layer
    // left the block disabled.
    EXPECT_TRUE (l.compressor.enabled);
    EXPECT_FLOAT_EQ (l.compressor.mix, 0.6f);

    // The macro alone makes the strip compress.
    SoundLayerState macroOnly;
    // Handed to the strip without sanitising by the test, so the strip itself has to turn the
    // macro into compressor settings.
    macroOnly.compression = 0.6f;
    const auto input = test::drumHits (2, 8192, rate);
    EXPECT_FALSE (sameSamples (throughStrip (input, macroOnly), input));
}

// Feeds one block with a NaN and an infinity through the strip, then clean audio through the same
// state. Recursive stages would otherwise keep a bad value in their memory and repeat it for good.
TEST (StripChannel, NonFiniteSamplesNeverLeaveAndTheStageStartsOver)
{
    struct Case
    {
        const char* name;
        std::function<void (SoundLayerState&)> setUp;
    };

    // Each row wakes one stage, so a failure names the stage whose memory was spoiled.
    const Case cases[] = {
        { "eq", [] (SoundLayerState& l)
          { l.eq.bands[3].enabled = true; l.eq.bands[3].gainDb = 6.0f; } },
        { "compressor", [] (SoundLayerState& l)
          { l.compressor.enabled = true; l.compressor.mix = 1.0f; } },
        { "glitch", [] (SoundLayerState& l)
          { l.monstaFx.wet = 1.0f; l.monstaFx.dry = 0.0f; } },
        { "transient", [] (SoundLayerState& l)
          { l.drumTransient.attack = 0.5f; } },
        { "reverb", [] (SoundLayerState& l)
          { l.drumReverb.enabled = true; l.drumReverb.mix = 0.5f; } },
        { "stereo field", [] (SoundLayerState& l)
          { l.width = 1.6f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundLayerState layer;
        c.setUp (layer);
        layer.deriveMacros();

        ChannelStripState strip;
        prepareChannelStrip (strip, test::stripSpec (rate, blockSize));

        auto poisoned = test::drumHits (2, blockSize, rate);
        // One bad value per channel, of different kinds, so neither channel can rely on the
        // other's being caught.
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        processChannelStrip (juce::dsp::AudioBlock<float> (poisoned), layer, strip, test::transportAt (0, rate));
        EXPECT_TRUE (allFinite (poisoned));

        // Afterwards the stage plays clean signal again instead of staying stuck.
        auto clean = test::drumHits (2, 20 * blockSize, rate, 2000);
        // The poisoned block covered positions 0 to 511, so the clean run is shifted by one block
        // to carry on at 512. Starting at 0 again would be a jump in the transport, which makes
        // the glitch start its history over and could hide a stage that is stuck.
        inBlocks (clean, blockSize, rate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
                  { processChannelStrip (block, layer, strip, test::transportAt (transport.samplePosition + blockSize, rate)); });
        EXPECT_TRUE (allFinite (clean));
        // Silence is finite too, so the level has to be checked as well. Only the second half,
        // samples 5120 to 10239, is measured, which gives the stage time to recover.
        EXPECT_GT (clean.getRMSLevel (0, clean.getNumSamples() / 2, clean.getNumSamples() / 2), 0.01f);
    }
}

TEST (StripChannel, EveryStageStaysFiniteAtEveryRateWithAllBandsAt20k)
{
    auto layer = test::everyStageLayer();

    for (auto& band : layer.eq.bands)
    {
        // Above half the sample rate for the two lowest rates (11025 Hz at 22050 and 16000 Hz at
        // 32000), and just below it at 44100. That is where filter design is most likely to go
        // wrong.
        band.freqHz = 20000.0f;
        band.gainDb = 6.0f;
    }

    layer.deriveMacros();
    const auto l = sanitiseStripLayer (layer);

    // Each stage on its own (no guard of the strip behind it), then the whole strip.
    using StageRun = std::function<void (ChannelStripState&, const juce::dsp::AudioBlock<float>&, const BlockTransportInfo&)>;
    // The single stages get the sanitised `l`, the strip gets the raw `layer`. The lambdas hold
    // both by reference, so neither may change or go out of scope before the loops end.
    const std::pair<const char*, StageRun> stages[] = {
        { "eq", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo&)
          { s.eqBands.process (b, l.eq); } },
        { "compressor", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo&)
          { s.compressorStage.process (b, l.compressor); } },
        { "glitch", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo& t)
          { s.glitch.process (b, l.monstaFx, t); } },
        { "transient", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo&)
          { s.transientStage.process (b, l.drumTransient); } },
        { "reverb", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo&)
          { s.reverbStage.process (b, l.drumReverb); } },
        { "stereo field", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo&)
          { s.stereoFieldStage.process (b, l); } },
        { "strip", [&] (ChannelStripState& s, const juce::dsp::AudioBlock<float>& b, const BlockTransportInfo& t)
          { processChannelStrip (b, layer, s, t); } },
    };

    for (const auto sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        // One second of audio at each rate, so the stages are tested over the same time and not
        // the same number of samples.
        const auto input = test::drumHits (2, (int) sampleRate, sampleRate, (int) sampleRate / 8);

        for (const auto& [name, stageRun] : stages)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + name);
            const auto& run = stageRun; // a lambda may not capture a structured binding (clang refuses it)
            // A new state for every stage and rate, so an unstable stage can't spoil the run of
            // the next one.
            ChannelStripState strip;
            prepareChannelStrip (strip, test::stripSpec (sampleRate, blockSize));

            auto buffer = input;
            inBlocks (buffer, blockSize, sampleRate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
                      { run (strip, block, transport); });

            EXPECT_TRUE (allFinite (buffer));
            // A filter can grow without reaching infinity, so the peak is bounded too: 8.0 is
            // about 18 dB above full scale. The level check after it rules out passing by silence.
            EXPECT_LT (peakOf (buffer), 8.0f);
            EXPECT_GT (buffer.getRMSLevel (0, 0, buffer.getNumSamples()), 0.001f);
        }
    }
}

TEST (StripChannel, AStripPreparedAgainSoundsLikeANewOneAtItsNewRate)
{
    // The stages keep what they derive from their settings between blocks; a new rate with the same
    // settings must not leave them on the old rate's values.
    const auto layer = test::everyStageLayer();
    constexpr double firstRate = 44100.0, secondRate = 96000.0;

    // Leaves preparing to the caller, since the two strips compared differ precisely in how they
    // were prepared.
    auto render = [&] (ChannelStripState& strip)
    {
        auto buffer = test::drumHits (2, (int) secondRate / 2, secondRate, (int) secondRate / 8);
        inBlocks (buffer, blockSize, secondRate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
                  { processChannelStrip (block, layer, strip, transport); });
        return buffer;
    };

    ChannelStripState reused;
    prepareChannelStrip (reused, test::stripSpec (firstRate, blockSize));
    // Half a second at the old rate with the same layer, so the stages hold both values derived
    // for 44100 Hz and leftover audio when the second prepare comes.
    auto warmUp = test::drumHits (2, (int) firstRate / 2, firstRate, (int) firstRate / 8);
    inBlocks (warmUp, blockSize, firstRate, [&] (const juce::dsp::AudioBlock<float>& block, const BlockTransportInfo& transport)
              { processChannelStrip (block, layer, reused, transport); });
    prepareChannelStrip (reused, test::stripSpec (secondRate, blockSize));

    ChannelStripState fresh;
    prepareChannelStrip (fresh, test::stripSpec (secondRate, blockSize));

    // The comparison is exact, so a leftover reverb tail fails it just as a coefficient from the
    // old rate does.
    EXPECT_TRUE (sameSamples (render (reused), render (fresh)));
}
