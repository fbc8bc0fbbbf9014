#include <gtest/gtest.h>

#include "../../../fuzz/AnalysisFuzzEntry.h"

#include "AudioFiles.h"
#include "io/audio/AudioFileReading.h"
#include "io/audio/SilentMp3Frames.h"
#include "io/audio/UnusualAudioFiles.h"
#include "processor/LaneSampleBank.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

using namespace dsg;
namespace loops = dsg::test::loops;

namespace
{
    juce::File corpusFolder()
    {
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("analysis-corpus");
    }

    // Writes a float buffer as a WAV file of the given bit depth.
    void writeWavBits (const juce::AudioBuffer<float>& audio, double rate, int bits, const juce::File& file)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // Rewrites the seed corpus of the analysis fuzzer: a short drum loop in every format, WAV files of
    // other depths and channel counts, odd floats, and headers that claim more or less than they hold.
    // Needs the encoders; run with VORK_REWRITE_ANALYSIS_CORPUS=1 on purpose only.
    void rewriteCorpus()
    {
        const auto folder = corpusFolder();
        folder.deleteRecursively();
        folder.createDirectory();

        const loops::ScratchFolder scratch;
        const auto bar = loops::makeLoop (480.0, 1, loops::drumPattern(), 8000.0); // half a second

        for (const auto* format : { "wav", "aiff", "flac", "ogg" })
            loops::writeLoopAs (bar, scratch.folder, "drums", format).copyFileTo (folder.getChildFile (juce::String ("drums.") + format));

        // MPEG-2.5 at 8 kHz and MPEG-1 at 32 kHz, both decoded by libmpg123.
        loops::writeLoopAs (bar, scratch.folder, "drums", "mp3").copyFileTo (folder.getChildFile ("drums-8k.mp3"));
        const auto bar32k = loops::makeLoop (480.0, 1, loops::drumPattern(), 32000.0);
        loops::writeLoopAs (bar32k, scratch.folder, "drums32k", "mp3").copyFileTo (folder.getChildFile ("drums.mp3"));

        const auto stereo = loops::makeLoop (480.0, 1, loops::drumPattern(), 8000.0, 2);
        writeWavBits (stereo.audio, 8000.0, 24, folder.getChildFile ("stereo-24bit.wav"));

        auto odd = bar.audio;
        odd.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        odd.setSample (0, 20, std::numeric_limits<float>::infinity());
        odd.setSample (0, 30, std::numeric_limits<float>::max());
        writeWavBits (odd, 8000.0, 32, folder.getChildFile ("odd-floats.wav"));

        juce::AudioBuffer<float> three (3, 800);
        three.clear();
        three.setSample (2, 5, 1.0f);
        writeWavBits (three, 8000.0, 16, folder.getChildFile ("three-channels.wav"));

        // A header claiming a second of data with 100 frames present, one with no frames, and one whose
        // frames of 64769 channels the framework's reader could never read (found by the fuzzer).
        loops::writeRawWav (folder.getChildFile ("claims-more.wav"), 8000, 1, 16000, 100);
        loops::writeRawWav (folder.getChildFile ("empty.wav"), 8000, 1, 0, 0);
        loops::writeRawWav (folder.getChildFile ("huge-frames.wav"), 8127, 64769, 0x57003e80u, 1);

        // Files from the wild: metadata chunks claiming gigabytes or ending without their pad byte,
        // sample sizes between whole bytes, float tags over integer data, chained Ogg Vorbis streams.
        // Those of a few kilobytes only: a long seed slows every run of the fuzzer.
        for (const auto* name : dsg::test::unusual::caseNames)
            if (const auto c = dsg::test::unusual::writeCase (name, scratch.folder); c.file.getSize() <= 64 * 1024)
                c.file.copyFileTo (folder.getChildFile (name));

        // Files as tools and broken downloads leave them: MP3 files of two rates joined, one with a hole
        // of zeros, frames whose ends lie in zeros, FLAC files with a frame lost and without a length,
        // eight channels at 384 kHz, and dither of one step that is no loop.
        juce::MemoryOutputStream joined;
        joined << folder.getChildFile ("drums-8k.mp3") << folder.getChildFile ("drums.mp3");
        folder.getChildFile ("joined-8k-32k.mp3").replaceWithData (joined.getData(), joined.getDataSize());

        juce::MemoryBlock holed;
        folder.getChildFile ("drums.mp3").loadFileAsData (holed);
        std::fill_n (static_cast<char*> (holed.getData()) + holed.getSize() / 2, 2048, 0);
        folder.getChildFile ("hole.mp3").replaceWithData (holed.getData(), holed.getSize());

        // Frame pairs ending ever further back in 4 KB of zeros, and a byte after them.
        juce::MemoryOutputStream pairs;
        pairs << dsg::test::silentmp3::framePairs();
        pairs.writeRepeatedByte (0, 4096);
        pairs.writeByte (1);
        folder.getChildFile ("frame-pairs-then-zeros-and-a-byte.mp3").replaceWithData (pairs.getData(), pairs.getDataSize());

        const auto wav = loops::writeLoopAs (bar, scratch.folder, "frames", "wav");
        const auto framed = scratch.folder.getChildFile ("frames.flac");
        ASSERT_TRUE (loops::runEncoder ({ "flac", "--silent", "--force", "--blocksize=1152", "-o", framed.getFullPathName(), wav.getFullPathName() }));
        const auto offsets = loops::flacFrameOffsets (framed);
        ASSERT_GT (offsets.size(), 2u);

        for (const auto& [name, lost, zeroLength] : { std::tuple { "frame-lost.flac", true, false }, std::tuple { "no-length.flac", false, true } })
        {
            const auto bytes = loops::damagedFlac (framed, lost ? std::optional (offsets[2]) : std::nullopt, zeroLength);
            folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        }

        loops::Loop eight;
        eight.sampleRate = 384000.0;
        eight.audio.setSize (8, 7680);
        eight.audio.clear();
        for (int c = 0; c < 8; ++c)
            eight.audio.setSample (c, 100 * (c + 1), 0.5f);
        loops::writeLoopAs (eight, scratch.folder, "eight", "flac").copyFileTo (folder.getChildFile ("eight-channels-384k.flac"));

        juce::AudioBuffer<float> dither (1, 2000);
        juce::Random random (5);
        for (int i = 0; i < dither.getNumSamples(); ++i)
            dither.setSample (0, i, (float) (random.nextInt (3) - 1) / 32767.0f);
        writeWavBits (dither, 8000.0, 16, folder.getChildFile ("dither.wav"));
    }

    juce::File mp3FindingsFolder()
    {
        return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("mp3-findings");
    }

    // The first `frames` frames of an MPEG-1 Layer III stream at 44.1 kHz without CRCs, each frame's
    // mode extension (bit 0 intensity stereo, bit 1 mid/side) set to `modeExtension`.
    juce::MemoryBlock withModeExtension (const juce::MemoryBlock& mp3, int modeExtension, int frames)
    {
        static constexpr int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        juce::MemoryBlock out (mp3);
        auto* bytes = static_cast<std::uint8_t*> (out.getData());
        size_t at = 0;

        for (int frame = 0; frame < frames && at + 4 <= out.getSize(); ++frame)
        {
            EXPECT_EQ (bytes[at], 0xff) << "frame " << frame;
            const auto size = (size_t) (144 * kbps[bytes[at + 2] >> 4] * 1000 / 44100 + ((bytes[at + 2] >> 1) & 1));
            bytes[at + 3] = (std::uint8_t) ((bytes[at + 3] & ~0x30) | (modeExtension << 4));
            at += size;
        }

        out.setSize (std::min (at, out.getSize()));
        return out;
    }

    // Rewrites the MP3 findings: two frames of joint-stereo noise whose frames claim intensity stereo.
    // The side channel then has values up to the top scale factor band, where the framework's MP3
    // decoder read and wrote past its 576-value granule (in its intensity stereo step). Needs lame; run
    // with VORK_REWRITE_MP3_FINDINGS=1 on purpose only.
    void rewriteMp3Findings()
    {
        const auto folder = mp3FindingsFolder();
        folder.deleteRecursively();
        folder.createDirectory();

        const loops::ScratchFolder scratch;
        juce::AudioBuffer<float> noise (2, 4410);
        juce::Random random (33);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);

        const auto wav = scratch.folder.getChildFile ("noise.wav");
        const auto encoded = scratch.folder.getChildFile ("noise.mp3");
        writeWavBits (noise, 44100.0, 16, wav);
        // Forced mid/side at the highest rate, without an Info frame: every frame is joint stereo.
        ASSERT_TRUE (loops::runEncoder ({ "lame", "--quiet", "-m", "f", "-b", "320", "-t", wav.getFullPathName(), encoded.getFullPathName() }));

        juce::MemoryBlock mp3;
        ASSERT_TRUE (encoded.loadFileAsData (mp3));

        for (const auto& [extension, name] : { std::pair { 1, "intensity-stereo.mp3" }, std::pair { 3, "mid-side-intensity-stereo.mp3" } })
        {
            const auto finding = withModeExtension (mp3, extension, 2);
            folder.getChildFile (name).replaceWithData (finding.getData(), finding.getSize());
        }
    }
} // namespace

TEST (AnalysisCorpus, SeedInputsReplayThroughTheFuzzEntry)
{
    if (juce::SystemStats::getEnvironmentVariable ("VORK_REWRITE_ANALYSIS_CORPUS", {}) == "1")
        rewriteCorpus();

    const auto files = corpusFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        EXPECT_TRUE (fuzz::runAnalysisInput (static_cast<const std::uint8_t*> (block.getData()), block.getSize())) << file.getFileName();
    }
}

TEST (AnalysisCorpus, SeedsReadFromMemoryAsFromTheirFile)
{
    // The fuzzer reads from memory: every seed must reach the reader its file reaches, so that no
    // format's reader is out of the fuzzer's sight.
    juce::AudioFormatManager formats;
    registerAudioFileFormats (formats);

    for (const auto& file : corpusFolder().findChildFiles (juce::File::findFiles, false))
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));

        auto fromFile = openAudioFile (file, formats);
        auto fromMemory = openAudioData (block.getData(), block.getSize(), formats);
        ASSERT_EQ (fromMemory.status, fromFile.status);
        EXPECT_EQ (fromMemory.problem, fromFile.problem);

        if (fromFile.status == AudioOpenStatus::ok)
        {
            EXPECT_EQ (fromMemory.reader->getFormatName(), fromFile.reader->getFormatName());
            juce::AudioBuffer<float> a, b;
            const auto frames = readableFrames (*fromFile.reader, fromFile.fileBytes, 240.0);
            ASSERT_EQ (readableFrames (*fromMemory.reader, fromMemory.fileBytes, 240.0), frames);
            EXPECT_EQ (decodeAudioFrames (*fromFile.reader, (int) fromFile.reader->numChannels, frames, a),
                       decodeAudioFrames (*fromMemory.reader, (int) fromMemory.reader->numChannels, frames, b));
            ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
            ASSERT_EQ (a.getNumChannels(), b.getNumChannels());

            for (int c = 0; c < a.getNumChannels(); ++c)
                EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()), 0) << "channel " << c;
        }

        SampleAnalysisRequest request;
        request.scanBars = 2;
        request.useTempoHint = false;
        juce::String fileError, memoryError;
        const auto analysedFile = readAndAnalyseAudioFile (file, request, 120.0, &fileError);
        const auto analysedMemory = readAndAnalyseAudioData (block.getData(), block.getSize(), request, 120.0, &memoryError);
        EXPECT_EQ (memoryError, fileError);
        EXPECT_EQ (analysedMemory.stepAnalysis.valid, analysedFile.stepAnalysis.valid);
        EXPECT_EQ (analysedMemory.stepAnalysis.bpm, analysedFile.stepAnalysis.bpm);
        EXPECT_EQ (analysedMemory.drumHits.size(), analysedFile.drumHits.size());
    }
}

TEST (AnalysisCorpus, Mp3FindingsDecodeThroughTheAnalysisAndALaneSample)
{
    if (juce::SystemStats::getEnvironmentVariable ("VORK_REWRITE_MP3_FINDINGS", {}) == "1")
        rewriteMp3Findings();

    const auto files = mp3FindingsFolder().findChildFiles (juce::File::findFiles, false, "*.mp3");
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        EXPECT_TRUE (fuzz::runAnalysisInput (static_cast<const std::uint8_t*> (block.getData()), block.getSize()));

        // Two stereo frames of 1152, kept as the voices hear them, mono.
        LaneSampleBank bank;
        SampleBufferRef sample;
        ASSERT_TRUE (bank.loadSampleFile (file, sample));
        ASSERT_EQ (sample->audio.getNumChannels(), 1);
        EXPECT_EQ (sample->audio.getNumSamples(), 2304);

        for (int i = 0; i < sample->audio.getNumSamples(); ++i)
            ASSERT_LE (std::abs (sample->audio.getSample (0, i)), maxDecodedSampleMagnitude) << i;
    }
}
