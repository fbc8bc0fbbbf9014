/*
 * Times the whole plug-in processor, both its audio callback on sixteen-bar patterns and its
 * construction. The playback cases build a project and pass it to runBlocks, which writes samples
 * to disk, sets up a processor, installs the project and then calls processBlock once per
 * iteration while moving a simulated host forward. runBlocks and constructInstance empty the same
 * samples folder before and after their work, so they cannot run side by side, and the application
 * folder must be a disposable one.
 */
#include <benchmark/benchmark.h>

#include "DensePattern.h"
#include "ProcessorBenchAccess.h"
#include "platform/AppFolder.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/strip/StripTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

namespace
{
    using namespace dsg;

    constexpr double benchRate = 48000.0;
    // An index into the choices of the bars parameter, not a number of bars.
    constexpr int sixteenBarsChoice = 4;

    // A playhead that reports playing, tempo and position and leaves the other fields unset. It
    // does not advance by itself: runBlocks moves ppq after each block.
    struct RunningHost final : juce::AudioPlayHead
    {
        double ppq = 0.0;
        double bpm = 92.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            return info;
        }
    };

    // Drum-like samples: a decaying noise burst of the given length.
    void writeSamples (const juce::File& root, int filesPerLane, int frames)
    {
        static const char* lanes[] = { "HiHat", "HatFX", "OpenHat", "Snare", "ClapGhost", "Kick", "GhostKick", "Sub808", "Ride", "Cymbal", "Perc" };
        // The fixed seed gives the same noise in every run, so timings stay comparable.
        std::mt19937 rng (1);
        juce::AudioBuffer<float> audio (1, frames);

        // The modulo maps the noise to -1 to 1, and the envelope falls from 1 at the first frame
        // to about 0.0025 (e^-6) at the last, whatever the length.
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, ((float) (rng() % 2001) / 1000.0f - 1.0f) * std::exp (-6.0f * (float) i / (float) frames));

        juce::WavAudioFormat wav;

        for (const auto* lane : lanes)
        {
            const auto folder = root.getChildFile ("Dustgroove").getChildFile (lane);
            folder.createDirectory();

            for (int n = 0; n < filesPerLane; ++n)
            {
                const auto file = folder.getChildFile (juce::String (lane) + "_" + juce::String (n) + ".wav");
                // A JUCE file output stream appends to an existing file, so an old one has to go
                // first.
                file.deleteFile();
                // The writer takes ownership of the stream, and its destruction at the end of each
                // pass completes and closes the file.
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
                writer->writeFromAudioSampleBuffer (audio, 0, frames);
            }
        }
    }

    juce::File sampleRoot()
    {
        return platform::getAppSubfolder (platform::samplesFolderName, true);
    }

    // Plays the project in blocks of the state's size, the host running.
    void runBlocks (benchmark::State& state, const PatternProject& project, double sampleRate = benchRate)
    {
        const auto blockSize = (int) state.range (0);
        // Clearing first leaves exactly one half-second file per lane, on disk before the
        // processor is constructed.
        sampleRoot().deleteRecursively();
        writeSamples (sampleRoot(), 1, 22050);

        DustgrooveGeneratorAudioProcessor processor;
        processor.setPlayWithHost (true);
        // Has to come before setProject, which replaces the project's settings with those read
        // from the processor; the 16 bars stored in the project would not survive by themselves.
        processor.setParameterValue (ParamIDs::bars, (float) sixteenBarsChoice);

        RunningHost host;
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);
        ProcessorTestAccess::setProject (processor, project);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            // Block length in seconds times beats per second: 512 frames at 48 kHz and 92 bpm add
            // about 0.0164 quarter notes. Without this step every block would report the same
            // position.
            host.ppq += blockSize / sampleRate * host.bpm / 60.0;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Seconds of audio made per second of work: above 1 is faster than real time.
        state.counters["realtime_factor"] = benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
        sampleRoot().deleteRecursively();
    }

    // The dense pattern with every layer neutral (the fast path).
    void processBlockDense (benchmark::State& state) { runBlocks (state, bench::denseSixteenBars()); }

    // The dense pattern with every stage on in all twelve strips.
    PatternProject denseEveryStrip()
    {
        auto project = bench::denseSixteenBars();
        project.globalSound = test::everyStageLayer();

        for (auto& track : project.tracks)
            track.sound = test::everyStageLayer();

        return project;
    }

    void processBlockDenseEveryStrip (benchmark::State& state) { runBlocks (state, denseEveryStrip()); }

    // The same at 192 kHz, where a block of the same size is a quarter of the time.
    void processBlockDenseEveryStrip192k (benchmark::State& state) { runBlocks (state, denseEveryStrip(), 192000.0); }

    // Playing a pattern without notes: what a block costs with no voice sounding.
    void processBlockEmptyPattern (benchmark::State& state)
    {
        auto project = bench::denseSixteenBars();

        // The lanes stay enabled and the length stays sixteen bars, so only the notes differ from
        // the dense case.
        for (auto& track : project.tracks)
            track.notes.clear();

        runBlocks (state, project);
    }

    // Measures construction together with destruction, since the processor lives inside the loop
    // body. The argument is the total number of sample files.
    void constructInstance (benchmark::State& state)
    {
        const auto files = (int) state.range (0);
        sampleRoot().deleteRecursively();

        // Spread over eleven lane folders, 220 files make 20 per lane; 0 writes nothing and
        // measures an empty library.
        if (files > 0)
            writeSamples (sampleRoot(), files / 11, 22050);

        for (auto _ : state)
        {
            DustgrooveGeneratorAudioProcessor processor;
            benchmark::DoNotOptimize (&processor);
        }

        sampleRoot().deleteRecursively();
    }
} // namespace

BENCHMARK (processBlockDense)->Arg (64)->Arg (128)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockEmptyPattern)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockDenseEveryStrip)->Arg (128)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockDenseEveryStrip192k)->Arg (128)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (constructInstance)->Arg (0)->Arg (220)->Unit (benchmark::kMillisecond);
