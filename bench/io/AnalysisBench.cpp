#include <benchmark/benchmark.h>

#include "../tests/io/analysis/SyntheticLoops.h"

#include "io/analysis/AudioAnalysis.h"

#include <map>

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

        // The loop that `make` builds for the rate, built once per rate and kept for later runs.
        template <typename Make>
        const loops::Loop& loopAtRate (std::map<double, loops::Loop>& built, double rate, Make&& make)
        {
            auto found = built.find (rate);

            if (found == built.end())
                found = built.emplace (rate, make (rate)).first;

            return found->second;
        }

        // 8 bars of drums at 120 BPM (16 s at 44.1 kHz): the loop the panel analyses most.
        void BM_AnalyseDrumLoop8Bars (benchmark::State& state)
        {
            static const auto loop = loops::drumLoop (120.0, 8);
            runAnalysis (state, loop, 8);
        }
        BENCHMARK (BM_AnalyseDrumLoop8Bars)->Unit (benchmark::kMillisecond);

        // The longest file read: 240 s of drums (8 bars analysed, all of it framed) at 44.1, 48, 96 and
        // 192 kHz. Above 48 kHz the analysis works on a 48 kHz copy, so 192 kHz should cost less than
        // twice what 48 kHz costs; run with --benchmark_enable_random_interleaving and repetitions to
        // compare them on a busy machine.
        void BM_AnalyseDrumFile240Seconds (benchmark::State& state)
        {
            static std::map<double, loops::Loop> built;
            const auto& loop = loopAtRate (built, (double) state.range (0), [] (double rate)
                                           { return loops::drumLoop (120.0, 120, rate); });
            runAnalysis (state, loop, 8);
        }
        BENCHMARK (BM_AnalyseDrumFile240Seconds)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);

        // A 55 Hz bass held for 16 bars at 120 BPM: one long note whose pitch search spans 32 s. The
        // search grows with the square of the rate, so above 48 kHz it runs on the 48 kHz copy.
        void BM_AnalyseSustainedBass16Bars (benchmark::State& state)
        {
            static std::map<double, loops::Loop> built;
            const auto& loop = loopAtRate (built, (double) state.range (0), [] (double rate)
                                           { return loops::sineLoop (55.0, 32.0, rate); });
            runAnalysis (state, loop, 16);
        }
        BENCHMARK (BM_AnalyseSustainedBass16Bars)->Arg (44100)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);
    } // namespace
} // namespace dsg
