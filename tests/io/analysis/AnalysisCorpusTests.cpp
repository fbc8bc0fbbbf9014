#include <gtest/gtest.h>

#include "../../../fuzz/AnalysisFuzzEntry.h"

#include "AudioFiles.h"

#include <limits>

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

