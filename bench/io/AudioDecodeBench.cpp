#include <benchmark/benchmark.h>

#include "io/analysis/AudioAnalysis.h"
#include "platform/AppFolder.h"
#include "processor/LaneSampleBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

// A long high-rate multichannel file, as a producer may drop one on the analysis panel or keep one as
// a lane sample: the time it takes and the memory it costs. Memory should follow the mono mix that is
// kept (at 48 kHz for the analysis), not the file's channels at its own rate. "peak_rss_mb" is the
// process's peak; run one benchmark alone (--benchmark_filter) to read it for that one.
namespace dsg
{
    namespace
    {
        constexpr double fileRate = 384000.0;
        constexpr int fileChannels = 8;
        constexpr int fileSeconds = 240;

        // 240 s of 8-channel 384 kHz FLAC with a click every half second on the first channel (a
        // loop, not silence, so the whole analysis runs), written once per process.
        const juce::File& longFlac()
        {
            static const juce::File file = []
            {
                const auto written = platform::getAppFolder().getChildFile ("long.flac"); // removed with the folder
                juce::FlacAudioFormat flac;
                std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (written), fileRate, fileChannels, 16, {}, 0));

                juce::AudioBuffer<float> second (fileChannels, (int) fileRate);
                second.clear();

                for (int click = 0; click < 2; ++click)
                    for (int i = 0; i < 2000; ++i)
                        second.setSample (0, click * (int) fileRate / 2 + i, 0.5f * std::exp (-0.003f * (float) i) * (i % 40 < 20 ? 1.0f : -1.0f));

                for (int s = 0; s < fileSeconds && writer != nullptr; ++s)
                    writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());

                return written;
            }();
            return file;
        }

        double peakRssMb()
        {
            rusage usage {};
            getrusage (RUSAGE_SELF, &usage);
            return (double) usage.ru_maxrss / 1024.0;
        }

        void BM_AnalyseLongEightChannel384kHzFlac (benchmark::State& state)
        {
            const auto& file = longFlac();
            SampleAnalysisRequest request;

            for (auto _ : state)
            {
                auto result = readAndAnalyseAudioFile (file, request, 120.0);
                benchmark::DoNotOptimize (result);
            }

            state.counters["peak_rss_mb"] = peakRssMb();
        }
        BENCHMARK (BM_AnalyseLongEightChannel384kHzFlac)->Unit (benchmark::kMillisecond)->Iterations (1);

        // A compressed lane sample keeps its first minute, as the voices hear it.
        void BM_LoadLongEightChannel384kHzFlacAsLaneSample (benchmark::State& state)
        {
            const auto& file = longFlac();
            LaneSampleBank bank;

            for (auto _ : state)
            {
                SampleBufferRef sample;
                bank.loadSampleFile (file, sample);
                benchmark::DoNotOptimize (sample);
            }

            state.counters["peak_rss_mb"] = peakRssMb();
        }
        BENCHMARK (BM_LoadLongEightChannel384kHzFlacAsLaneSample)->Unit (benchmark::kMillisecond)->Iterations (1);
    } // namespace
} // namespace dsg
