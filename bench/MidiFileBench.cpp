#include <benchmark/benchmark.h>

#include "DensePattern.h"
#include "io/midi/MidiFileExport.h"
#include "io/midi/MidiFileImport.h"
#include "platform/AppFolder.h"

namespace
{
    using namespace dsg;

    juce::File benchFile (const juce::String& name)
    {
        return platform::getAppFolder().getChildFile (name);
    }

    void exportDenseFullPattern (benchmark::State& state)
    {
        const auto project = bench::denseSixteenBars();
        const auto file = benchFile ("full.mid");

        for (auto _ : state)
            benchmark::DoNotOptimize (exportPatternMidi (project, file));

        state.counters["bytes"] = (double) file.getSize();
    }

    void exportDenseLane (benchmark::State& state)
    {
        const auto project = bench::denseSixteenBars();
        const auto file = benchFile ("lane.mid");

        for (auto _ : state)
            benchmark::DoNotOptimize (exportSequenceMidi (project, file, { LaneType::Snare, true }));

        state.counters["bytes"] = (double) file.getSize();
    }

    // A file of one track with `notes` note-ons in groups of `pitches` notes (24 upwards) at one tick,
    // the groups `ticksApart` apart; with `withNoteOffs` each note ends half-way to the next group, by
    // a note-on of velocity 0 as most writers end notes (so that every event after the first keeps
    // the running status and takes 3 bytes).
    juce::File writeNoteFile (const juce::String& name, int notes, int pitches, int ticksApart, bool withNoteOffs)
    {
        juce::MidiMessageSequence track;

        for (int i = 0; i < notes; ++i)
        {
            const auto tick = (double) (i / pitches) * ticksApart;
            const auto note = 24 + i % pitches;
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), tick);

            if (withNoteOffs)
                track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 0), tick + ticksApart / 2);
        }

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);

        const auto file = benchFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
        return file;
    }

    // 100,000 notes of sixty 808 pitches within eleven bars (the import keeps the first 65,536).
    void importHundredThousandNotes (benchmark::State& state)
    {
        const auto file = writeNoteFile ("dense.mid", 100000, 60, 24, true);

        for (auto _ : state)
            benchmark::DoNotOptimize (importMidiFile (file, LaneType::Sub808, 16));
    }

    // 2,270,000 notes in sixteen bars, 37 pitches at each tick, each with its note-off: a 13.6 MB file.
    // Into a drum lane the notes of one tick are one note; into the Sub808 lane they stay apart. Either
    // way the lane keeps its first 4,096 and counts the rest.
    void importMillionsOfNotesInSixteenBars (benchmark::State& state)
    {
        const auto laneType = (int) state.range (0);
        const auto file = writeNoteFile ("millions.mid", 2270000, 37, 1, true);
        auto kept = 0;

        for (auto _ : state)
            kept = importMidiFile (file, laneType, 16).noteCount;

        state.counters["kept"] = kept;
        state.counters["MB"] = (double) file.getSize() / 1.0e6;
    }

    // 200,000 note-ons of one note and no note-off: the framework's own pairing inserts a note-off
    // into the list for each of them, which takes time quadratic in the count.
    void importUnmatchedNoteOns (benchmark::State& state)
    {
        const auto file = writeNoteFile ("unmatched.mid", 200000, 1, 1, false);

        for (auto _ : state)
            benchmark::DoNotOptimize (importMidiFile (file, LaneType::Snare, 16));
    }

    // The pairing alone, ours against the framework's, on n note-ons of one note without note-offs.
    juce::MidiMessageSequence unmatchedNoteOns (int count)
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < count; ++i)
            track.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), i);
        return track;
    }

    void pairUnmatchedNoteOns (benchmark::State& state)
    {
        const auto track = unmatchedNoteOns ((int) state.range (0));

        for (auto _ : state)
            benchmark::DoNotOptimize (matchNoteOffTimes (track));

        state.SetComplexityN (state.range (0));
    }

    void frameworkPairUnmatchedNoteOns (benchmark::State& state)
    {
        const auto track = unmatchedNoteOns ((int) state.range (0));

        for (auto _ : state)
        {
            state.PauseTiming();
            auto copy = track;
            state.ResumeTiming();
            copy.updateMatchedPairs();
        }

        state.SetComplexityN (state.range (0));
    }
} // namespace

BENCHMARK (exportDenseFullPattern)->Unit (benchmark::kMillisecond);
BENCHMARK (exportDenseLane)->Unit (benchmark::kMillisecond);
BENCHMARK (importHundredThousandNotes)->Unit (benchmark::kMillisecond);
BENCHMARK (importMillionsOfNotesInSixteenBars)->Arg (LaneType::Snare)->Arg (LaneType::Sub808)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (importUnmatchedNoteOns)->Unit (benchmark::kMillisecond);
BENCHMARK (pairUnmatchedNoteOns)->Arg (12500)->Arg (25000)->Arg (50000)->Arg (200000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (frameworkPairUnmatchedNoteOns)->Arg (12500)->Arg (25000)->Arg (50000)->Unit (benchmark::kMillisecond)->Complexity();
