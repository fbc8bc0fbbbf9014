#include <benchmark/benchmark.h>

#include "../tests/io/analysis/SyntheticLoops.h"

#include "io/analysis/AudioAnalysis.h"
#include "platform/AppFolder.h"
#include "processor/LaneSampleBank.h"

#include <map>
#include <utility>

// A long MP3 in a lane folder, as a producer keeps a radio recording or a DJ mix there: a lane sample
// keeps its first minute, so loading it should cost about what a 90-second file costs, whether the
// file is 90 seconds or 10 hours long, and whether its frames chain from start to end or are broken
// into runs by a stray byte every 8,192 (stream metadata left in a recording).
namespace dsg
{
    namespace
    {
        namespace loops = test::loops;

        constexpr double clipSeconds = 10.0; // the clip the files repeat: 5 bars at 120 BPM
        constexpr int strayByteEvery = 8192;

        // 10 s of a stereo drum loop as 128 kb/s MP3 frames (lame, no header frame, so copies of the
        // clip chain as one stream), encoded once per process; empty when lame is missing or fails.
        const juce::MemoryBlock& clipFrames()
        {
            static const juce::MemoryBlock frames = []
            {
                const auto folder = platform::getAppFolder(); // removed with the folder
                const auto wav = folder.getChildFile ("clip.wav"), mp3 = folder.getChildFile ("clip.mp3");
                juce::ChildProcess lame;
                juce::MemoryBlock bytes;

                if (loops::writeWav (loops::drumLoop (120.0, 5, 44100.0, 2), wav)
                    && lame.start (juce::StringArray { "lame", "--quiet", "-t", "-b", "128", wav.getFullPathName(), mp3.getFullPathName() }, 0)
                    && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0)
                    mp3.loadFileAsData (bytes);

                return bytes;
            }();
            return frames;
        }

        // The clip repeated for `seconds`, with a zero byte after every 8,192 bytes when asked; written
        // once per process for each length. None, with the benchmark skipped, when there is no clip: a
        // benchmark of an empty file would time nothing and look fast.
        const juce::File* longMp3 (benchmark::State& state, int seconds, bool strayBytes)
        {
            if (clipFrames().isEmpty())
            {
                state.SkipWithError ("lame could not encode the clip (scripts/install-deps.sh installs it)");
                return nullptr;
            }

            static std::map<std::pair<int, bool>, juce::File> written;
            auto& file = written[{ seconds, strayBytes }];

            if (file == juce::File())
            {
                file = platform::getAppFolder().getChildFile ("long-" + juce::String (seconds) + (strayBytes ? "-stray" : "") + ".mp3");
                juce::FileOutputStream out (file);
                const auto& clip = clipFrames();
                juce::int64 sinceStray = 0;

                for (int copy = 0; copy < (int) (seconds / clipSeconds); ++copy)
                {
                    if (! strayBytes)
                    {
                        out.write (clip.getData(), clip.getSize());
                        continue;
                    }

                    for (size_t at = 0; at < clip.getSize();)
                    {
                        const auto count = (size_t) std::min<juce::int64> (strayByteEvery - sinceStray, (juce::int64) (clip.getSize() - at));
                        out.write (static_cast<const char*> (clip.getData()) + at, count);
                        at += count;
                        sinceStray += (juce::int64) count;

                        if (sinceStray == strayByteEvery)
                        {
                            out.writeByte (0);
                            sinceStray = 0;
                        }
                    }
                }
            }

            return &file;
        }

        // Arguments: the file's length in seconds, and 1 for a stray byte every 8,192.
        void BM_LoadLongMp3AsLaneSample (benchmark::State& state)
        {
            const auto* longFile = longMp3 (state, (int) state.range (0), state.range (1) != 0);

            if (longFile == nullptr)
                return;

            const auto& file = *longFile;
            LaneSampleBank bank;

            // The first load in a process also pays for fresh memory and the decoder's tables: untimed.
            {
                SampleBufferRef sample;

                if (! bank.loadSampleFile (file, sample))
                {
                    state.SkipWithError ("the long MP3 does not load as a lane sample");
                    return;
                }
            }

            for (auto _ : state)
            {
                SampleBufferRef sample;
                bank.loadSampleFile (file, sample);
                benchmark::DoNotOptimize (sample);
            }

            state.counters["file_mb"] = (double) file.getSize() / 1.0e6;
        }
        BENCHMARK (BM_LoadLongMp3AsLaneSample)->ArgNames ({ "seconds", "stray" })->Args ({ 90, 0 })->Args ({ 36000, 0 })->Args ({ 36000, 1 })->Unit (benchmark::kMillisecond)->Iterations (3);

        // The analysis reads up to 240 s: a 10-hour file should cost what a 240-second one does.
        void BM_AnalyseLongMp3 (benchmark::State& state)
        {
            const auto* file = longMp3 (state, (int) state.range (0), state.range (1) != 0);

            if (file == nullptr)
                return;

            SampleAnalysisRequest request;

            for (auto _ : state)
            {
                auto result = readAndAnalyseAudioFile (*file, request, 120.0);
                benchmark::DoNotOptimize (result);
            }
        }
        BENCHMARK (BM_AnalyseLongMp3)->ArgNames ({ "seconds", "stray" })->Args ({ 240, 0 })->Args ({ 36000, 0 })->Args ({ 36000, 1 })->Unit (benchmark::kMillisecond)->Iterations (1);
    } // namespace
} // namespace dsg
