#include "ReferenceStripStages.h"
#include "processor/strip/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace dsg;

namespace
{
    using test::describe;
    using test::RenderRun;

    // Rates and block sizes a host may use, odd sizes and a mono and a three-channel bus among them.
    const RenderRun runs[] = {
        { 44100.0, 512, 2 },
        { 48000.0, 128, 2 },
        { 48000.0, 7, 2 },
        { 96000.0, 1000, 2 },
        { 192000.0, 128, 2 },
        { 22050.0, 64, 1 },
        { 44100.0, 333, 3 },
    };

    using BlockProcess = std::function<void (const juce::dsp::AudioBlock<float>&, int blockIndex)>;

    // The input of a run, of that many samples.
    using Signal = std::function<juce::AudioBuffer<float> (const RenderRun&, int length)>;

    juce::AudioBuffer<float> hitsEveryTenthOfASecond (const RenderRun& run, int length)
    {
        return test::drumHits (run.channels, length, run.rate, (int) (0.1 * run.rate));
    }

    // Three hits and then silence, in which whatever rang out decays towards zero.
    juce::AudioBuffer<float> hitsThenSilence (const RenderRun& run, int length)
    {
        auto hits = hitsEveryTenthOfASecond (run, length);
        const auto silence = (int) (0.3 * run.rate);
        hits.clear (silence, length - silence);
        return hits;
    }

    // The signal through the fast stage and through its reference, block by block, for a second and
    // a half; the largest difference between the two.
    float largestDifference (const RenderRun& run, const BlockProcess& fast, const BlockProcess& reference, const Signal& signal)
    {
        const auto length = (int) (1.5 * run.rate);
        auto a = signal (run, length);
        auto b = a;

        for (int start = 0, index = 0; start < length; start += run.blockSize, ++index)
        {
            const auto n = (size_t) std::min (run.blockSize, length - start);
            fast (juce::dsp::AudioBlock<float> (a).getSubBlock ((size_t) start, n), index);
            reference (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, n), index);
        }

        return test::largestSampleDifference (a, b);
    }

    // The settings of block `index`: they move a third of the way in (the rooms glide to them) and
    // again at two thirds.
    template <typename Settings>
    const Settings& settingsAt (const std::array<Settings, 3>& settings, int index, const RenderRun& run)
    {
        const auto blocks = (int) (1.5 * run.rate) / run.blockSize;
        return settings[(size_t) std::min (2, index * 3 / std::max (blocks, 1))];
    }

    // Each run through a fast stage and through its reference, prepared alike (prepare (stage, run)) and
    // fed the same blocks of `signal` (process (stage, block, block index, run)); expects them within
    // `tolerance` of each other.
    template <typename Fast, typename Reference, typename Prepare, typename Process>
    void expectFollowsReference (Prepare&& prepare, Process&& process, float tolerance, const Signal& signal = hitsEveryTenthOfASecond)
    {
        for (const auto& run : runs)
        {
            SCOPED_TRACE (describe (run));
            Fast fast;
            Reference reference;
            prepare (fast, run);
            prepare (reference, run);

            const auto difference = largestDifference (
                run,
                [&] (const juce::dsp::AudioBlock<float>& block, int index)
                { process (fast, block, index, run); },
                [&] (const juce::dsp::AudioBlock<float>& block, int index)
                { process (reference, block, index, run); },
                signal);

            EXPECT_LE (difference, tolerance);
        }
    }

    // The stages that take a process spec.
    const auto specOf = [] (auto& stage, const RenderRun& run)
    { stage.prepare (test::stripSpec (run.rate, run.blockSize, run.channels)); };

    // A stage with an eight-lane path takes it on a processor with AVX; this turns it off.
    template <typename Stage>
    auto useFourLanes (Stage& stage, int) -> decltype (stage.setWideRegisters (false))
    {
        stage.setWideRegisters (false);
    }

    template <typename Stage>
    void useFourLanes (Stage&, long)
    {
    }

    // The stages that take the rate alone.
    const auto rateOf = [] (auto& stage, const RenderRun& run)
    { stage.prepare (run.rate); };

    // A stage prepared as `prepare` does, its eight-lane path then turned off unless `wide`.
    template <typename Prepare>
    auto withLanes (bool wide, Prepare prepare)
    {
        return [wide, prepare] (auto& stage, const RenderRun& run)
        {
            prepare (stage, run);

            if (! wide)
                useFourLanes (stage, 0);
        };
    }

    // The settings of the stage's three thirds, applied block by block.
    template <typename Settings>
    auto withSettings (const std::array<Settings, 3>& settings)
    {
        return [&settings] (auto& stage, const juce::dsp::AudioBlock<float>& block, int index, const RenderRun& run)
        { stage.process (block, settingsAt (settings, index, run)); };
    }
} // namespace

TEST (StripReference, TheReverbRoomsGiveWhatTheFrameworksRoomsGive)
{
    std::array<DrumReverbSettings, 3> settings;

    for (auto& s : settings)
        s.enabled = true;

    settings[0].mix = 0.35f;
    settings[0].size = 0.6f;
    settings[0].predelayMs = 25.0f;
    settings[1] = settings[0];
    settings[1].mix = 0.8f;
    settings[1].size = 1.0f;
    settings[1].erTail = 0.9f;
    settings[2] = settings[1];
    settings[2].size = 0.1f;
    settings[2].predelayMs = 0.0f;
    settings[2].erTail = 0.0f;

    expectFollowsReference<DrumReverbState, test::reference::DrumReverb> (specOf, withSettings (settings), 0.0f);
}

TEST (StripReference, TheEqGivesWhatTheFrameworksFiltersGive)
{
    // Every shape, a band switched off a third of the way in (it keeps its memory) and back on, and
    // a band moving.
    std::array<EqSettings, 3> settings;
    settings[0].bands[0] = { true, 90.0f, 0.0f, 0.8f, 0 };
    settings[0].bands[1] = { true, 250.0f, 4.0f, 1.2f, 1 };
    settings[0].bands[3] = { true, 1800.0f, -6.0f, 3.0f, 1 };
    settings[0].bands[4] = { true, 20000.0f, 9.0f, 0.3f, 1 };
    settings[0].bands[6] = { true, 9000.0f, 0.0f, 0.71f, 2 };
    settings[1] = settings[0];
    settings[1].bands[1].enabled = false;
    settings[1].bands[3].freqHz = 3500.0f;
    settings[2] = settings[0];
    settings[2].bands[2] = { true, 600.0f, -24.0f, 10.0f, 1 };

    // With more than four bands the stage runs them in one AVX register where the processor has AVX,
    // else in two SSE registers: both the same to the bit. In the silence after the hits the bands'
    // memory rings down through the tiny values that the framework's filters clear after each block.
    for (const auto wide : { true, false })
    {
        for (const auto ringsOut : { false, true })
        {
            SCOPED_TRACE (juce::String (wide ? "AVX where the processor has it" : "AVX off") + (ringsOut ? ", hits then silence" : ""));
            expectFollowsReference<EqStageState, test::reference::Eq> (withLanes (wide, specOf), withSettings (settings), 0.0f, ringsOut ? hitsThenSilence : hitsEveryTenthOfASecond);
        }
    }
}

TEST (StripReference, TheCompressorFollowsTheFrameworksCompressorWithinAHundredThousandth)
{
    // Both characters and saturation modes, auto make-up and a fixed trim, a ratio of 1, hard and soft
    // compression, and a partly dry mix.
    std::array<CompressorSettings, 3> settings;

    for (auto& s : settings)
        s.enabled = true;

    settings[0].mix = 0.8f;
    settings[0].thresholdDb = -24.0f;
    settings[0].ratio = 4.0f;
    settings[0].attackMs = 4.0f;
    settings[0].saturation = 0.4f;
    settings[1] = settings[0];
    settings[1].character = 1;
    settings[1].saturationMode = 1;
    settings[1].thresholdDb = -40.0f;
    settings[1].ratio = 20.0f;
    settings[1].inputTrimDb = 12.0f;
    settings[1].mix = 1.0f;
    settings[2] = settings[0];
    settings[2].ratio = 1.0f;
    settings[2].autoMakeup = false;
    settings[2].outputTrimDb = -3.0f;

    expectFollowsReference<CompressorStageState, test::reference::Compressor> (specOf, withSettings (settings), 1.0e-5f);
}

TEST (StripReference, TheTransientShaperGivesWhatItGaveSampleBySample)
{
    std::array<DrumTransientSettings, 3> settings;
    settings[0].attack = 0.6f;
    settings[0].sustain = 0.5f;
    settings[0].gainDb = 2.0f;
    settings[0].limit = true;
    settings[1].attack = 1.0f;
    settings[1].sustain = 0.0f;
    settings[1].smooth = true;
    settings[2].gainDb = 6.0f; // gain only: neither tanh term

    for (const auto wide : { true, false })
    {
        SCOPED_TRACE (wide ? "eight lanes where the processor has them" : "four lanes");
        expectFollowsReference<TransientStageState, test::reference::Transient> (withLanes (wide, rateOf), withSettings (settings), 0.0f);
    }
}

TEST (StripReference, TheStereoFieldGivesWhatItGaveSampleBySample)
{
    std::array<SoundLayerState, 3> settings;
    settings[0].pan = 0.15f;
    settings[0].width = 1.4f;
    settings[0].stereoFieldEdge = 0.3f;
    settings[1] = settings[0];
    settings[1].stereoFieldMonoSafe = false;
    settings[1].width = 2.0f;
    settings[1].stereoFieldAirSpread = 1.0f;
    settings[2].pan = -0.7f;
    settings[2].width = 0.4f;
    settings[2].stereoFieldFocus = 0.9f;

    for (const auto wide : { true, false })
    {
        SCOPED_TRACE (wide ? "eight lanes where the processor has them" : "four lanes");
        expectFollowsReference<StereoFieldState, test::reference::StereoField> (withLanes (wide, rateOf), withSettings (settings), 0.0f);
    }
}

TEST (StripReference, TheGlitchGivesWhatItGaveSampleBySample)
{
    // Seeds that between them draw every mode, the crush and the gate; the tempo moves two thirds of
    // the way in (the history starts over), and the transport jumps once.
    std::set<int> modes;
    auto crushed = false, gated = false;

    for (const auto seed : { 1234u, 2024u, 7u, 99u, 0u })
    {
        std::array<MonstaFxSettings, 3> settings;

        for (auto& s : settings)
        {
            s.dry = 0.5f;
            s.wet = 0.7f;
            s.chaosSeed = seed;
        }

        settings[1].dry = 0.0f;
        settings[1].wet = 1.0f;

        SCOPED_TRACE ("seed " + juce::String (seed));

        // The transport jumps half way through and the tempo moves at two thirds.
        const auto transportOf = [] (int index, const RenderRun& run)
        {
            const auto blocks = (int) (1.5 * run.rate) / run.blockSize;
            const auto jump = index >= blocks / 2 ? (std::int64_t) run.rate / 3 : 0;
            return test::transportAt ((std::int64_t) index * run.blockSize + jump, run.rate, index >= 2 * blocks / 3 ? 133.0 : 120.0);
        };

        expectFollowsReference<GlitchProcessor, test::reference::Glitch> (
            specOf,
            [&] (auto& stage, const juce::dsp::AudioBlock<float>& block, int index, const RenderRun& run)
            { stage.process (block, settingsAt (settings, index, run), transportOf (index, run)); },
            0.0f);

        // The events of the slices such a render meets.
        GlitchProcessor probe;
        probe.prepare (test::stripSpec (44100.0, 512));
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        probe.process (juce::dsp::AudioBlock<float> (silence), settings[0], test::transportAt (0, 44100.0));
        const auto grid = glitchSliceGrid (probe.getParameters().divisionIndex, 120.0, 44100.0);

        for (int slice = 0; slice < (int) (1.5 * 44100.0 / (double) grid.length); ++slice)
        {
            const auto event = probe.makeSliceEvent (slice, grid.length);
            modes.insert (event.mode);
            crushed = crushed || event.crush;
            gated = gated || event.gate;
        }
    }

    EXPECT_EQ (modes.size(), 5u);
    EXPECT_TRUE (crushed && gated);
}

TEST (StripReference, WholeStripsFollowTheirReferenceAlsoWhenTheChannelsPartWays)
{
    // Every stage on, on drum hits whose channels are the same for the first half (the strip then works
    // on one channel for the stages that treat channels alike, as for a lane's mono voices) and differ
    // from there on; the reference works every channel throughout.
    for (const auto& run : runs)
    {
        SCOPED_TRACE (describe (run));
        const auto layer = test::everyStageLayer();
        ChannelStripState fast;
        test::reference::Strip reference;
        prepareChannelStrip (fast, test::stripSpec (run.rate, run.blockSize, run.channels));
        reference.prepare (test::stripSpec (run.rate, run.blockSize, run.channels));

        const auto length = (int) (1.5 * run.rate);
        const auto parting = length / 2;
        auto a = test::drumHits (run.channels, length, run.rate, (int) (0.1 * run.rate));

        for (int ch = 1; ch < run.channels; ++ch)
            a.copyFrom (ch, 0, a, 0, 0, parting);

        auto b = a;

        for (int start = 0; start < length; start += run.blockSize)
        {
            const auto n = (size_t) std::min (run.blockSize, length - start);
            const auto transport = test::transportAt (start, run.rate);
            processChannelStrip (juce::dsp::AudioBlock<float> (a).getSubBlock ((size_t) start, n), layer, fast, transport);
            reference.process (juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, n), layer, transport);
        }

        const auto largest = test::largestSampleDifference (a, b);
        EXPECT_LT (largest, 1.0e-5f);
        std::cout << describe (run) << ": " << largest << std::endl;
    }
}

TEST (StripReference, AfterABadSampleTheTransientShaperStartsOverAsItsReferenceDoes)
{
    // The transient shaper alone in a strip, fed one bad sample after the channels parted (from then
    // on it works on both, and two levels near the top of the float range overflow their mean). Its
    // followers go bad; the strip must reset it, as a stage whose output is not finite, and the
    // reference reset the same way must sound the same from there on.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int length = 2 * (int) rate, parting = length / 8, bad = length / 4 + 100;

    SoundLayerState layer;
    auto& t = layer.drumTransient;
    t.attack = 0.6f;
    t.sustain = 0.5f;
    t.gainDb = 2.0f;
    t.limit = true;
    layer.deriveMacros();

    struct Case
    {
        const char* name;
        float value;
        bool bothChannels;
    };

    const Case cases[] = {
        { "one +Inf sample", std::numeric_limits<float>::infinity(), false },
        { "3e38 on both channels", 3.0e38f, true },
    };

    const auto finite = [] (const juce::dsp::AudioBlock<float>& block)
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (block.getSample ((int) ch, (int) i)))
                    return false;

        return true;
    };

    for (const auto& c : cases)
    {
        for (const auto wide : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (wide ? ", eight lanes where the processor has them" : ", four lanes"));
            auto a = test::drumHits (2, length, rate);
            a.copyFrom (1, 0, a, 0, 0, parting);
            a.setSample (0, bad, c.value);

            if (c.bothChannels)
                a.setSample (1, bad, c.value);

            auto b = a;

            ChannelStripState strip;
            prepareChannelStrip (strip, test::stripSpec (rate, blockSize));

            if (! wide)
                strip.transientStage.setWideRegisters (false);

            test::reference::Transient reference;
            reference.prepare (rate);

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = (size_t) std::min (blockSize, length - start);
                processChannelStrip (juce::dsp::AudioBlock<float> (a).getSubBlock ((size_t) start, n), layer, strip, test::transportAt (start, rate));

                const auto block = juce::dsp::AudioBlock<float> (b).getSubBlock ((size_t) start, n);
                reference.process (block, t);

                if (! finite (block))
                {
                    reference.reset();
                    block.clear();
                }
            }

            const auto after = length - bad;
            const auto rms = [&] (const juce::AudioBuffer<float>& buffer)
            { return std::hypot (buffer.getRMSLevel (0, bad, after), buffer.getRMSLevel (1, bad, after)) / std::sqrt (2.0f); };

            EXPECT_TRUE (finite (juce::dsp::AudioBlock<float> (a)));
            EXPECT_GT (rms (b), 0.1f);
            EXPECT_NEAR (rms (a), rms (b), 0.01f * rms (b));
        }
    }
}
