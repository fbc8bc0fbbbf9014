#include <benchmark/benchmark.h>

#include "DensePattern.h"
#include "ProcessorBenchAccess.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "ui/full/FullEditor.h"

#include <chrono>

namespace dsg
{
    namespace
    {
        // One idle minute of the full editor's refresh timer (5 ticks a second, 300 ticks) over a
        // sixteen-bar project that nothing changes. The figure reported is the time the ticks took per
        // second of idling: every hold of the project lock happens inside a tick, so it bounds the time
        // the lock is held.
        void FullEditorIdleTimerMinute (benchmark::State& state)
        {
            DustgrooveGeneratorAudioProcessor processor;
            processor.setParameterValue (ParamIDs::bars, (float) barsToChoiceIndex (16));
            ProcessorTestAccess::setProject (processor, bench::denseSixteenBars());

            DustGGeneratorAudioProcessorEditor editor (processor);
            editor.setSize (1476, 836);
            editor.runTimerTick(); // the first tick takes the baseline

            constexpr int ticksPerMinute = 300;
            double worstMicrosPerSecond = 0.0;

            for (auto _ : state)
            {
                const auto start = std::chrono::steady_clock::now();

                for (int tick = 0; tick < ticksPerMinute; ++tick)
                    editor.runTimerTick();

                const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
                worstMicrosPerSecond = std::max (worstMicrosPerSecond, took.count() / 60.0);
            }

            state.counters["tick_us_per_idle_second"] = worstMicrosPerSecond;
        }
    } // namespace

    BENCHMARK (FullEditorIdleTimerMinute)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace dsg
