#include <gtest/gtest.h>

#include "UnusualAudioFiles.h"
#include "io/audio/AudioFileReading.h"
#include "io/analysis/AudioAnalysis.h"

// Files from the wild through the decode path and the analysis: each decodes to the audio it holds or
// is refused with the reason, and never crashes, hangs or plays noise.
namespace dsg
{
    namespace
    {
        class AudioUnusualFiles : public ::testing::TestWithParam<const char*>
        {
        protected:
            static OpenedAudioFile open (const juce::File& file)
            {
                juce::AudioFormatManager formats;
                registerAudioFileFormats (formats);
                return openAudioFile (file, formats);
            }

            static juce::AudioBuffer<float> decode (OpenedAudioFile& opened)
            {
                juce::AudioBuffer<float> audio;
                auto& reader = *opened.reader;
                EXPECT_TRUE (decodeAudioFrames (reader, (int) reader.numChannels, readableFrames (reader, opened.fileBytes, 240.0), audio));
                return audio;
            }

            const test::loops::ScratchFolder scratch;
        };

        std::string caseTestName (const ::testing::TestParamInfo<const char*>& info)
        {
            return juce::String (info.param).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
        }
    } // namespace

    TEST_P (AudioUnusualFiles, DecodeToWhatTheyHoldOrAreRefusedWithTheReason)
    {
        const auto c = test::unusual::writeCase (GetParam(), scratch.folder);
        auto opened = open (c.file);

        juce::String error;
        readAndAnalyseAudioFile (c.file, {}, 120.0, &error);

        // From memory, as the fuzzer reads, whatever the name: the same verdict.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (c.file.loadFileAsData (bytes));
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        auto fromMemory = openAudioData (bytes.getData(), bytes.getSize(), formats);

        if (c.refusal.isNotEmpty())
        {
            EXPECT_EQ (opened.status, AudioOpenStatus::unsupported);
            EXPECT_TRUE (opened.problem.contains (c.refusal)) << opened.problem;
            EXPECT_EQ (error, "Unsupported audio file format.");
            EXPECT_EQ (fromMemory.problem, opened.problem);
            return;
        }

        ASSERT_EQ (opened.status, AudioOpenStatus::ok) << opened.problem;
        EXPECT_EQ (opened.reader->sampleRate, c.rate);
        EXPECT_EQ ((int) opened.reader->numChannels, c.channels);
        test::unusual::expectHolds (decode (opened), c);
        EXPECT_TRUE (error.isEmpty() || error == "Analysis completed with invalid result." || error == "Audio file is silent.") << error;

        ASSERT_EQ (fromMemory.status, AudioOpenStatus::ok) << fromMemory.problem;
        test::unusual::expectHolds (decode (fromMemory), c);
    }

    INSTANTIATE_TEST_SUITE_P (Inputs, AudioUnusualFiles, ::testing::ValuesIn (test::unusual::caseNames), caseTestName);

    TEST (AudioOggVorbis, ReadsAnywhereInAChainedFileAsFromTheStart)
    {
        // Reads that skip ahead, go back, and cross from one link into the next (converted up) give
        // the frames a read from the start gives.
        const test::loops::ScratchFolder scratch;
        const auto c = test::unusual::writeCase ("chained-stereo-then-mono.ogg", scratch.folder);
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        auto opened = openAudioFile (c.file, formats);
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        auto& reader = *opened.reader;

        juce::AudioBuffer<float> whole (2, (int) c.frames);
        ASSERT_TRUE (reader.read (&whole, 0, whole.getNumSamples(), 0, true, true));

        const auto linkEnd = (int) c.held[1].at;

        for (const auto start : { linkEnd - 700, 5000, 1000, linkEnd + 3 })
        {
            SCOPED_TRACE (start);
            juce::AudioBuffer<float> part (2, 1500);
            ASSERT_TRUE (reader.read (&part, 0, part.getNumSamples(), start, true, true));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < part.getNumSamples(); ++i)
                    ASSERT_EQ (part.getSample (ch, i), whole.getSample (ch, start + i)) << ch << " " << i;
        }

        // Past the end reads silence, and the length stays what the links hold.
        juce::AudioBuffer<float> beyond (2, 1000);
        ASSERT_TRUE (reader.read (&beyond, 0, 1000, c.frames - 10, true, true));
        for (int i = 10; i < 1000; ++i)
            ASSERT_EQ (beyond.getSample (0, i), 0.0f);
        EXPECT_EQ (reader.lengthInSamples, c.frames);
    }
} // namespace dsg
