#include <benchmark/benchmark.h>

#include "model/PatternProject.h"
#include "processor/LaneSampleOperations.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr int samplesPerLane = 20; // 20 x 11 lanes = 220 files
    constexpr int framesPerSample = 11025; // a quarter second at 44.1 kHz: a drum one-shot
    constexpr int channelsPerSample = 2;

    // A sample root with 220 small stereo 16-bit WAV files, written once per process.
    const juce::File& sampleRoot()
    {
        static const juce::File root = []
        {
            const auto folder = juce::File::createTempFile ("vork-bench-samples");
            juce::AudioBuffer<float> audio (channelsPerSample, framesPerSample);
            for (int c = 0; c < channelsPerSample; ++c)
                for (int i = 0; i < framesPerSample; ++i)
                    audio.setSample (c, i, std::sin ((float) i * 0.05f) * 0.5f);

            juce::WavAudioFormat wav;
            for (const auto laneType : dsg::laneTypesInSlotOrder())
            {
                const auto lane = folder.getChildFile ("Dustgroove").getChildFile (dsg::laneSampleFolderName (laneType));
                lane.createDirectory();
                for (int n = 0; n < samplesPerLane; ++n)
                {
                    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (lane.getChildFile ("sample" + juce::String (n) + ".wav")), 44100.0, channelsPerSample, 16, {}, 0));
                    writer->writeFromAudioSampleBuffer (audio, 0, framesPerSample);
                }
            }
            return folder;
        }();
        return root;
    }

    // What construction and every rescan cost: list the folders and decode all 220 files.
    void BM_LaneSampleRescanOf220Files (benchmark::State& state)
    {
        dsg::LaneSampleLibrary library;
        library.explicitRoot = sampleRoot();
        dsg::LaneSampleBank bank;

        for (auto _ : state)
        {
            library.rescan();
            bank.load (library);
            benchmark::DoNotOptimize (bank.getSampleBuffer (dsg::LaneType::Kick));
        }
    }
    BENCHMARK (BM_LaneSampleRescanOf220Files)->Unit (benchmark::kMillisecond);

    // The part of a rescan that runs under the project lock: swapping a decoded bank in and letting
    // every track select its sample again.
    void BM_LaneSampleInstallUnderLock (benchmark::State& state)
    {
        dsg::LaneSampleLibrary library;
        library.explicitRoot = sampleRoot();
        dsg::LaneSampleBank bank;
        auto project = dsg::makeDefaultPatternProject();
        std::mutex lock;
        dsg::LaneSampleOperations operations { library, bank, project, lock };

        auto prepared = operations.prepareRescan (0);
        for (auto _ : state)
        {
            const std::lock_guard<std::mutex> guard (lock);
            operations.installRescan (prepared); // swaps back and forth between two decoded banks
        }
    }
    BENCHMARK (BM_LaneSampleInstallUnderLock)->Unit (benchmark::kMicrosecond);
} // namespace
