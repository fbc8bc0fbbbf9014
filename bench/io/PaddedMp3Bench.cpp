#include <benchmark/benchmark.h>

#include "io/audio/SilentMp3Frames.h"

#include "io/analysis/AudioAnalysis.h"
#include "io/audio/AudioFileReading.h"
#include "platform/AppFolder.h"
#include "processor/LaneSampleBank.h"

#include <map>
#include <utility>

// MP3 frames followed by a long run of zeros: pairs of frames nested so that each ends further back
// in the zeros than the one before, with one byte other than zero after the zeros, and a one-shot of
// two frames saved with zeros after it. Files made to cost the search the most for their size: single
// frames that a tag ends, each followed by a little less junk than the search crosses between frames
// (free-format headers, each of which sends it looking for the next); and nothing but empty tags,
// ID3v2 or APE. The frame search should cost what it costs on random bytes of the same size, whatever
// the length of the zeros or how the file repeats: opening, the analysis and the lane-sample load.
namespace dsg
{
    namespace
    {
        namespace silent = test::silentmp3;

        enum Kind
        {
            framePairs,
            oneShot,
            randomBytes,
            oneFrameRuns,
            id3v2Tags,
            apeTags
        };

        // What the files of the kinds that repeat repeat.
        juce::MemoryBlock repeatedPart (Kind kind)
        {
            juce::MemoryOutputStream out;

            if (kind == oneFrameRuns)
            {
                juce::MemoryBlock frame ((size_t) silent::frameBytes (9), true);
                silent::writeHeader (frame, 0, 9);
                out << frame << silent::emptyId3v2Tag();

                // 130,000 bytes of free-format layer III headers of any version, rate, channel mode,
                // padding and CRC.
                juce::Random random (74);

                for (int i = 0; i < 130000 / 4; ++i)
                {
                    constexpr int versions[] = { 0, 2, 3 };
                    out.writeByte ((char) 0xff);
                    out.writeByte ((char) (0xe0 | (versions[random.nextInt (3)] << 3) | (1 << 1) | random.nextInt (2)));
                    out.writeByte ((char) ((random.nextInt (3) << 2) | (random.nextInt (2) << 1)));
                    out.writeByte ((char) (random.nextInt (4) << 6));
                }
            }
            else
            {
                out << (kind == id3v2Tags ? silent::emptyId3v2Tag() : silent::emptyApeTag());
            }

            return out.getMemoryBlock();
        }

        // The file of that kind and that many MiB, written once per process (the zeros sparse).
        const juce::File& paddedFile (benchmark::State& state)
        {
            const auto kind = (Kind) state.range (0);
            const auto bytes = (juce::int64) state.range (1) << 20;
            static std::map<std::pair<Kind, juce::int64>, juce::File> written;
            auto& file = written[{ kind, bytes }];

            if (file != juce::File())
                return file;

            file = platform::getAppFolder().getChildFile ("padded-" + juce::String ((int) kind) + "-" + juce::String (bytes) + ".mp3"); // removed with the folder
            auto ok = false;

            if (kind >= oneFrameRuns)
            {
                juce::FileOutputStream out (file);
                const auto part = repeatedPart (kind);
                juce::MemoryBlock chunk;

                while (chunk.getSize() < (1 << 20))
                    chunk.append (part.getData(), part.getSize());

                ok = out.openedOk();

                for (juce::int64 done = 0; ok && done < bytes; done += (juce::int64) chunk.getSize())
                    ok = out.write (chunk.getData(), (size_t) std::min<juce::int64> ((juce::int64) chunk.getSize(), bytes - done));
            }
            else if (kind == randomBytes)
            {
                juce::FileOutputStream out (file);
                juce::HeapBlock<char> chunk (1 << 20);
                juce::Random random (68);
                ok = out.openedOk();

                for (juce::int64 done = 0; ok && done < bytes; done += 1 << 20)
                {
                    random.fillBitsRandomly (chunk.get(), 1 << 20);
                    ok = out.write (chunk.get(), 1 << 20);
                }
            }
            else
            {
                const auto head = kind == framePairs ? silent::framePairs() : silent::oneShot();
                const auto tail = kind == framePairs ? juce::MemoryBlock ("\x01", 1) : juce::MemoryBlock();
                ok = silent::writeWithZeros (file, head, bytes - (juce::int64) (head.getSize() + tail.getSize()), tail);
            }

            if (! ok)
                state.SkipWithError ("the file could not be written");

            return file;
        }

        // Times `verdict` on the file of the benchmark's arguments; the counter `name` is 1 when the
        // last one said yes.
        template <typename Verdict>
        void timeVerdict (benchmark::State& state, const char* name, Verdict&& verdict)
        {
            const auto& file = paddedFile (state);
            auto yes = false;

            for (auto _ : state)
                yes = verdict (file);

            state.counters[name] = yes ? 1.0 : 0.0;
        }

        void BM_OpenMp3BeforeZeros (benchmark::State& state)
        {
            juce::AudioFormatManager formats;
            registerAudioFileFormats (formats);

            timeVerdict (state, "opens", [&] (const juce::File& file)
                         {
                             auto opened = openAudioFile (file, formats);
                             benchmark::DoNotOptimize (opened);
                             return opened.status == AudioOpenStatus::ok; });
        }

        void BM_AnalyseMp3BeforeZeros (benchmark::State& state)
        {
            timeVerdict (state, "valid", [] (const juce::File& file)
                         {
                             auto result = readAndAnalyseAudioFile (file, {}, 120.0);
                             benchmark::DoNotOptimize (result);
                             return result.stepAnalysis.valid; });
        }

        void BM_LoadMp3BeforeZerosAsLaneSample (benchmark::State& state)
        {
            LaneSampleBank bank;

            timeVerdict (state, "loads", [&] (const juce::File& file)
                         {
                             SampleBufferRef sample;
                             const auto loads = bank.loadSampleFile (file, sample);
                             benchmark::DoNotOptimize (sample);
                             return loads; });
        }

        // Arguments: the kind (0 frame pairs, 1 one-shot, 2 random bytes, 3 one-frame runs, 4 ID3v2
        // tags, 5 APE tags) and the file's size in MiB.
        void paddedFiles (benchmark::internal::Benchmark* benchmark)
        {
            benchmark->ArgNames ({ "kind", "mib" })->Unit (benchmark::kMillisecond)->Iterations (3);

            for (const auto mib : { 100, 1024 })
                for (const auto kind : { framePairs, oneShot, randomBytes, oneFrameRuns, id3v2Tags, apeTags })
                    benchmark->Args ({ kind, mib });
        }

        BENCHMARK (BM_OpenMp3BeforeZeros)->Apply (paddedFiles);
        BENCHMARK (BM_AnalyseMp3BeforeZeros)->Apply (paddedFiles);
        BENCHMARK (BM_LoadMp3BeforeZerosAsLaneSample)->Apply (paddedFiles);
    } // namespace
} // namespace dsg
