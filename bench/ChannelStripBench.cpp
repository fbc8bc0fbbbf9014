#include <benchmark/benchmark.h>

#include "processor/strip/StripTestSupport.h"

namespace
{
    using namespace dsg;

    constexpr double benchRate = 48000.0;
    constexpr int blockSize = 128;

    // The stage of the every-stage layer that the argument names (0 EQ, 1 compressor, 2 glitch,
    // 3 transient, 4 reverb, 5 stereo field), alone; 6 all of them.
    SoundLayerState layerWithStage (int stage)
    {
        const auto all = test::everyStageLayer();
        SoundLayerState layer;

        switch (stage)
        {
            case 0:
                layer.eq = all.eq;
                break;
            case 1:
                layer.compressor = all.compressor;
                break;
            case 2:
                layer.monstaFx = all.monstaFx;
                break;
            case 3:
                layer.drumTransient = all.drumTransient;
                break;
            case 4:
                layer.drumReverb = all.drumReverb;
                break;
            case 5:
                layer.pan = all.pan;
                layer.width = all.width;
                layer.stereoFieldEdge = all.stereoFieldEdge;
                break;
            default:
                layer = all;
                break;
        }

        layer.deriveMacros();
        return layer;
    }

    // One strip on a stereo drum signal in blocks of 128 samples at 48 kHz; the tempo moves by
    // `bpmStepPerBlock` every block (0 for a steady host).
    void runStrip (benchmark::State& state, const SoundLayerState& layer, double bpmStepPerBlock)
    {
        juce::ScopedNoDenormals noDenormals; // as in processBlock
        ChannelStripState strip;
        prepareChannelStrip (strip, test::stripSpec (benchRate, blockSize));
        const auto signal = test::drumHits (2, 48000, benchRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::int64_t position = 0;
        auto bpm = 120.0;

        for (auto _ : state)
        {
            const auto start = (int) (position % (48000 - blockSize));

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal, ch, start, blockSize);

            processChannelStrip (juce::dsp::AudioBlock<float> (buffer), layer, strip, test::transportAt (position, benchRate, bpm));
            position += blockSize;
            bpm = bpm + bpmStepPerBlock > 180.0 ? 120.0 : bpm + bpmStepPerBlock;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Seconds of audio one strip shapes per second of work.
        state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / benchRate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void stripStage (benchmark::State& state) { runStrip (state, layerWithStage ((int) state.range (0)), 0.0); }

    // The glitch stage while the host automates its tempo: every block starts the history over.
    void glitchTempoRamp (benchmark::State& state) { runStrip (state, layerWithStage (2), 0.1); }
} // namespace

BENCHMARK (stripStage)->DenseRange (0, 6)->Unit (benchmark::kMicrosecond);
BENCHMARK (glitchTempoRamp)->Unit (benchmark::kMicrosecond);
