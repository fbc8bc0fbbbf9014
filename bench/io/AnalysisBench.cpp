#include <benchmark/benchmark.h>

#include "../tests/io/analysis/SyntheticLoops.h"

#include "io/analysis/AudioAnalysis.h"

namespace dsg
{
    namespace
    {
        namespace loops = test::loops;

        // Analyses the loop with the tempo estimated from the audio (no hint), as for a loop of
        // unknown tempo; reports the audio seconds analysed per second as "realtime".
        void runAnalysis (benchmark::State& state, const loops::Loop& loop, int scanBars)
        {
            SampleAnalysisRequest request;
            request.useTempoHint = false;
            request.scanBars = scanBars;

            for (auto _ : state)
            {
                auto result = runSampleAnalysis (loop.audio, loop.sampleRate, request, 0.0);
                benchmark::DoNotOptimize (result);
            }

            const auto seconds = loop.audio.getNumSamples() / loop.sampleRate;
            state.counters["realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
        }

        // 8 bars of drums at 120 BPM (16 s at 44.1 kHz): the loop the panel analyses most.
        void BM_AnalyseDrumLoop8Bars (benchmark::State& state)
        {
            static const auto loop = loops::drumLoop (120.0, 8);
            runAnalysis (state, loop, 8);
        }
        BENCHMARK (BM_AnalyseDrumLoop8Bars)->Unit (benchmark::kMillisecond);

        // The longest file read: 240 s of drums at 44.1 and 96 kHz (8 bars analysed, all of it framed).
        void BM_AnalyseDrumFile240Seconds (benchmark::State& state)
        {
            static const auto loop44 = loops::drumLoop (120.0, 120, 44100.0);
            static const auto loop96 = loops::drumLoop (120.0, 120, 96000.0);
            runAnalysis (state, state.range (0) == 44100 ? loop44 : loop96, 8);
        }
        BENCHMARK (BM_AnalyseDrumFile240Seconds)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond);

        // A 55 Hz bass held for 16 bars at 120 BPM: one long note whose pitch search spans 32 s.
        void BM_AnalyseSustainedBass16Bars (benchmark::State& state)
        {
            static const auto loop = loops::sineLoop (55.0, 32.0);
            runAnalysis (state, loop, 16);
        }
        BENCHMARK (BM_AnalyseSustainedBass16Bars)->Unit (benchmark::kMillisecond);
    } // namespace
} // namespace dsg
