#include <gtest/gtest.h>

#include "analysis/AudioFiles.h"
#include "io/AudioFileReading.h"

#include <cmath>

// The audio formats user files are read with, MP3 through libmpg123.
namespace dsg
{
    namespace
    {
        juce::File corpusFile (const char* name)
        {
            return juce::File (VORK_TEST_FIXTURES_DIR).getChildFile ("analysis-corpus").getChildFile (name);
        }

        // Opens the file as a user file is opened (the reader does not depend on the format manager).
        OpenedAudioFile openUserFile (const juce::File& file)
        {
            juce::AudioFormatManager formats;
            registerAudioFileFormats (formats);
            return openAudioFile (file, formats);
        }

        float rmsOf (const juce::AudioBuffer<float>& audio)
        {
            return audio.getRMSLevel (0, 0, audio.getNumSamples());
        }
    } // namespace

    TEST (AudioFiles, Mp3FixturesDecodeToTheirLengthAndLevel)
    {
        // The loops were encoded from 20,000 and 5,000 frames; every decoded frame is kept, the encoder's
        // delay and padding included. The MPEG-1 loop reads as the framework's decoder read it: 19
        // frames of 1152, at the same level. The framework counted 1152 frames for each MPEG-2.5 frame,
        // which holds 576 (12,672 for the 8 kHz loop, whose read then failed); here it holds 11 x 576.
        const struct
        {
            const char* name;
            double rate;
            juce::int64 frames;
            float rms;
        } rows[] = {
            { "drums.mp3", 32000.0, 21888, 0.3206f },
            { "drums-8k.mp3", 8000.0, 6336, 0.2911f },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            auto opened = openUserFile (corpusFile (row.name));
            ASSERT_EQ (opened.status, AudioOpenStatus::ok);
            EXPECT_EQ (opened.reader->getFormatName(), "MP3 file");
            EXPECT_EQ (opened.reader->sampleRate, row.rate);
            EXPECT_EQ (opened.reader->numChannels, 1u);
            EXPECT_EQ (opened.reader->lengthInSamples, row.frames);

            juce::AudioBuffer<float> audio;
            ASSERT_TRUE (decodeAudioFrames (*opened.reader, 1, opened.reader->lengthInSamples, audio));
            EXPECT_NEAR (rmsOf (audio), row.rms, 0.001f);
        }
    }

    TEST (AudioFiles, Mp3ReadsAnywhereInTheFileAsFromTheStart)
    {
        auto opened = openUserFile (corpusFile ("drums.mp3"));
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        auto& reader = *opened.reader;

        juce::AudioBuffer<float> whole (1, (int) reader.lengthInSamples), part (1, 1000);
        ASSERT_TRUE (reader.read (&whole, 0, whole.getNumSamples(), 0, true, false));
        ASSERT_TRUE (reader.read (&part, 0, 1000, 5000, true, false));

        // A seek primes the decoder with the frames before the target, whose filter state then differs
        // from the straight read's by the floats' rounding.
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (part.getSample (0, i), whole.getSample (0, 5000 + i), 1.0e-6f) << i;

        // Past the end reads silence.
        part.clear();
        reader.read (&part, 0, 1000, reader.lengthInSamples - 10, true, false);
        for (int i = 10; i < 1000; ++i)
            ASSERT_EQ (part.getSample (0, i), 0.0f);
    }

    TEST (AudioFiles, FramesReadAreBoundedByWhatTheFileHolds)
    {
        const test::loops::ScratchFolder scratch;

        // A header claiming 1.9 GB at 384 kHz in a file of 1,068 bytes: 512 frames are there.
        auto opened = openUserFile (test::loops::writeRawWav (scratch.folder.getChildFile ("claims.wav"), 384000, 1, 1900000000u, 512));
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        EXPECT_EQ (readableFrames (*opened.reader, opened.fileBytes, 240.0), 1068 / 2);

        // Within the file, the time limit holds: 240 s at 8 kHz of a file holding 300 s.
        auto longer = openUserFile (test::loops::writeRawWav (scratch.folder.getChildFile ("long.wav"), 8000, 1, 300 * 8000 * 2, 300 * 8000));
        ASSERT_EQ (longer.status, AudioOpenStatus::ok);
        EXPECT_EQ (readableFrames (*longer.reader, longer.fileBytes, 240.0), 240 * 8000);
    }
} // namespace dsg
