#include <benchmark/benchmark.h>

#include "ProcessorBenchAccess.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <chrono>

namespace
{
    using namespace dsg;

    // A note on every step of every lane over the whole pattern: the most the swap and the playback
    // rebuild under the lock ever have to carry.
    PatternProject denseProject (int bars)
    {
        auto project = makeDefaultPatternProject();

        for (auto& track : project.tracks)
        {
            track.enabled = true;
            track.notes.clear();

            for (int step = 0; step < bars * stepsPerBar; ++step)
            {
                NoteEvent note;
                note.step = step;
                note.pitch = 36 + track.type;
                note.velocity = 50 + step % 70;
                note.microOffset = (step % 5) * 7 - 14;
                track.notes.push_back (note);
            }
        }

        return project;
    }

    // The longest and the mean time one operation held the project lock (each operation takes it twice:
    // to copy the project and to swap the result in), over every iteration, in microseconds.
    void longestLockHold (benchmark::State& state, void (*operation) (DustgrooveGeneratorAudioProcessor&))
    {
        const auto bars = (int) state.range (0);
        DustgrooveGeneratorAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setParameterValue (ParamIDs::bars, (float) barsToChoiceIndex (bars));
        ProcessorTestAccess::setProject (processor, denseProject (bars));

        LockHoldProbe probe;
        ProcessorTestAccess::setLockHoldProbe (processor, &probe);

        for (auto _ : state)
            operation (processor);

        ProcessorTestAccess::setLockHoldProbe (processor, nullptr);

        const auto micros = [] (std::chrono::steady_clock::duration d)
        { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count() / 1000.0; };

        state.counters["longest_lock_hold_us"] = micros (probe.longest);
        state.counters["mean_lock_hold_us"] = probe.holds > 0 ? micros (probe.total) / (double) probe.holds : 0.0;
    }

    void generateLockHold (benchmark::State& state)
    {
        longestLockHold (state, [] (DustgrooveGeneratorAudioProcessor& p)
                         { p.generatePattern(); });
    }

    void mutateLockHold (benchmark::State& state)
    {
        longestLockHold (state, [] (DustgrooveGeneratorAudioProcessor& p)
                         { p.mutatePattern(); });
    }

    void regenerateLockHold (benchmark::State& state)
    {
        longestLockHold (state, [] (DustgrooveGeneratorAudioProcessor& p)
                         { p.regenerateLane (LaneType::Kick); });
    }
} // namespace

BENCHMARK (generateLockHold)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (mutateLockHold)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (regenerateLockHold)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
