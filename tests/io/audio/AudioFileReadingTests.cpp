#include <gtest/gtest.h>

#include "../analysis/AudioFiles.h"
#include "io/audio/AudioFileReading.h"
#include "io/analysis/AudioAnalysis.h"
#include "platform/FileWriteFaults.h"

#include <cmath>
#include <unistd.h>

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

        // A FLAC file of the loop, with no padding block: its frames follow the stream information.
        juce::File writeFlac (const test::loops::Loop& loop, const juce::File& folder, const juce::String& name)
        {
            const auto wav = folder.getChildFile (name + ".wav");
            const auto flac = folder.getChildFile (name + ".flac");
            EXPECT_TRUE (test::loops::writeWav (loop, wav));
            EXPECT_TRUE (test::loops::runEncoder ({ "flac", "--silent", "--force", "--no-padding", "-o", flac.getFullPathName(), wav.getFullPathName() }));
            return flac;
        }

        // How far the decoded frames lie from the loop's samples, over the first `frames`.
        float largestDifference (const juce::AudioBuffer<float>& decoded, const test::loops::Loop& loop, int frames)
        {
            auto largest = 0.0f;

            for (int i = 0; i < frames; ++i)
                largest = std::max (largest, std::abs (decoded.getSample (0, i) - loop.audio.getSample (0, i)));

            return largest;
        }

        bool allFinite (const juce::AudioBuffer<float>& audio)
        {
            for (int c = 0; c < audio.getNumChannels(); ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    if (! std::isfinite (audio.getSample (c, i)))
                        return false;

            return true;
        }

        // 16-bit samples differ from the floats they were written from by a step at most.
        constexpr float sixteenBitStep = 1.0f / 32767.0f;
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

            // Opening walks no frames: the length is a bound until decoding finds the end, and then
            // what the frames held.
            EXPECT_GE (opened.reader->lengthInSamples, row.frames);
            EXPECT_FALSE (knownLength (*opened.reader, opened.fileBytes).has_value());

            juce::AudioBuffer<float> audio;
            ASSERT_TRUE (decodeAudioFrames (*opened.reader, 1, opened.reader->lengthInSamples, audio));
            EXPECT_EQ (audio.getNumSamples(), row.frames);
            EXPECT_EQ (opened.reader->lengthInSamples, row.frames);
            EXPECT_EQ (knownLength (*opened.reader, opened.fileBytes), row.frames);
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

        // A header claiming 1.9 GB at 384 kHz in a file of 1,068 bytes: the 512 frames that are there
        // (the data chunk is cut at the end of the file before the reader sees it).
        auto opened = openUserFile (test::loops::writeRawWav (scratch.folder.getChildFile ("claims.wav"), 384000, 1, 1900000000u, 512));
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        EXPECT_EQ (readableFrames (*opened.reader, opened.fileBytes, 240.0), 512);

        // Within the file, the time limit holds: 240 s at 8 kHz of a file holding 300 s.
        auto longer = openUserFile (test::loops::writeRawWav (scratch.folder.getChildFile ("long.wav"), 8000, 1, 300 * 8000 * 2, 300 * 8000));
        ASSERT_EQ (longer.status, AudioOpenStatus::ok);
        EXPECT_EQ (readableFrames (*longer.reader, longer.fileBytes, 240.0), 240 * 8000);
    }

    TEST (AudioFiles, AFlacCutShortWhileItIsReadEndsWithTheFramesItHolds)
    {
        // A loop being analysed while another program rewrites it in place: the file shrinks to 4,000
        // bytes after it was opened. The read ends (the decoder sees the end of the data rather than
        // waiting on empty reads) with the frames those bytes hold.
        const test::loops::ScratchFolder scratch;
        auto loop = test::loops::drumLoop (120.0, 2);
        loop.audio.applyGain (0.5f); // within full scale, so the file holds the loop's samples
        const auto flac = writeFlac (loop, scratch.folder, "loop");

        auto opened = openUserFile (flac);
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        ASSERT_EQ (opened.reader->lengthInSamples, loop.audio.getNumSamples());
        ASSERT_EQ (::truncate (flac.getFullPathName().toRawUTF8(), 4000), 0);

        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (decodeAudioFrames (*opened.reader, 1, opened.reader->lengthInSamples, audio));

        // The decoder holds what it had read before the file shrank and what the 4,000 bytes hold: a
        // few blocks, where a read padded with silence to the length the file had would hold all
        // 176,400 frames.
        EXPECT_GT (audio.getNumSamples(), 0);
        EXPECT_LT (audio.getNumSamples(), loop.audio.getNumSamples() / 4);

        const auto decodedBefore = std::min (audio.getNumSamples(), 1000);
        EXPECT_LE (largestDifference (audio, loop, decodedBefore), sixteenBitStep);
    }

    // A loop on a disk that fails a read part-way (a bad block, a share that timed out): a reader pads
    // what it could not read with silence, or its decoder takes the failure for the end, but neither is
    // the file. Every way of decoding fails and says why; a read that fails at the start refuses the
    // file with the same reason.
    TEST (AudioFiles, AFileWhoseReadsFailPartWayIsNotDecoded)
    {
        const test::loops::ScratchFolder scratch;
        auto loop = test::loops::drumLoop (120.0, 2);
        loop.audio.applyGain (0.5f);
        constexpr auto failure = "Reading it failed (Input/output error).";

        for (const auto* format : { "wav", "aiff", "flac", "ogg", "mp3" })
        {
            SCOPED_TRACE (format);
            const auto file = test::loops::writeLoopAs (loop, scratch.folder, juce::String ("loop-") + format, format);
            const auto failAfter = file.getSize() / 2;

            for (const auto mono : { false, true })
            {
                auto opened = openUserFile (file);
                ASSERT_EQ (opened.status, AudioOpenStatus::ok);
                const auto frames = readableFrames (*opened.reader, opened.fileBytes, 240.0);
                const test::DiskThatFailsReadsAfter disk (failAfter, platform::ReadFault::error);

                if (mono)
                {
                    std::vector<float> samples;
                    EXPECT_FALSE (decodeMonoFrames (*opened.reader, frames, true, samples));
                    EXPECT_TRUE (samples.empty());
                }
                else
                {
                    juce::AudioBuffer<float> audio;
                    EXPECT_FALSE (decodeAudioFrames (*opened.reader, 1, frames, audio));
                    EXPECT_EQ (audio.getNumSamples(), 0);
                }

                EXPECT_EQ (fileReadProblem (*opened.reader), failure);
            }

            const test::DiskThatFailsReadsAfter disk (0, platform::ReadFault::error);
            const auto refused = openUserFile (file);
            EXPECT_EQ (refused.status, AudioOpenStatus::unsupported);
            EXPECT_EQ (refused.problem, failure);
        }
    }

    TEST (AudioFiles, AFlacHeaderClaimingHoursCostsWhatItsDataDecodesTo)
    {
        // A quarter of a second at 384 kHz whose stream information claims 2^36 - 1 frames: up to 240 s
        // (92,160,000 frames, 369 MB) could be read, but decoding stops where the data ends, and the
        // buffer holds the 96,000 frames and at most one block of padding.
        const test::loops::ScratchFolder scratch;
        const auto loop = test::loops::sineLoop (440.0, 0.25, 384000.0, 0.5f);
        const auto flac = writeFlac (loop, scratch.folder, "sine");

        juce::MemoryBlock bytes;
        ASSERT_TRUE (flac.loadFileAsData (bytes));
        auto* data = static_cast<unsigned char*> (bytes.getData());
        ASSERT_EQ (juce::String::fromUTF8 ((const char*) data, 4), "fLaC");

        // "fLaC", the block header, then 36 bits of frames from the low half of byte 13 of the block.
        constexpr size_t totalFramesAt = 4 + 4 + 13;
        data[totalFramesAt] |= 0x0f;
        for (size_t i = totalFramesAt + 1; i < totalFramesAt + 5; ++i)
            data[i] = 0xff;
        ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));

        auto opened = openUserFile (flac);
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        EXPECT_EQ (opened.reader->sampleRate, 384000.0);
        EXPECT_GT (opened.reader->lengthInSamples, (juce::int64) 1 << 31);

        const auto allowed = readableFrames (*opened.reader, opened.fileBytes, 240.0);
        EXPECT_EQ (allowed, 240 * 384000);

        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (decodeAudioFrames (*opened.reader, 1, allowed, audio));
        EXPECT_GE (audio.getNumSamples(), loop.audio.getNumSamples());
        EXPECT_LE (audio.getNumSamples(), loop.audio.getNumSamples() + 8192);
        EXPECT_LE (largestDifference (audio, loop, loop.audio.getNumSamples()), sixteenBitStep);
    }

    TEST (AudioFiles, AnMp3WhoseRateChangesMidStreamDecodesWhatItYields)
    {
        // A 44.1 kHz file and a 48 kHz file joined: the decoder converts the 48 kHz frames to 44.1 kHz,
        // and the length at opening (a bound by the bytes) holds all of it; the file ends where the
        // frames run out, and the analysis reads it.
        const test::loops::ScratchFolder scratch;
        const auto first = test::loops::writeLoopAs (test::loops::sineLoop (220.0, 1.0, 44100.0), scratch.folder, "first", "mp3");
        const auto second = test::loops::writeLoopAs (test::loops::sineLoop (330.0, 1.0, 48000.0), scratch.folder, "second", "mp3");

        juce::MemoryOutputStream both;
        ASSERT_GT (both.writeFromInputStream (*first.createInputStream(), -1), 0);
        ASSERT_GT (both.writeFromInputStream (*second.createInputStream(), -1), 0);
        const auto joined = scratch.folder.getChildFile ("joined.mp3");
        ASSERT_TRUE (joined.replaceWithData (both.getData(), both.getDataSize()));

        const auto framesOf = [] (const juce::File& file)
        {
            auto alone = openUserFile (file);
            juce::AudioBuffer<float> audio;
            EXPECT_TRUE (decodeAudioFrames (*alone.reader, 1, alone.reader->lengthInSamples, audio));
            return audio.getNumSamples();
        };

        const auto firstFrames = framesOf (first);
        const auto secondFrames = framesOf (second);

        auto opened = openUserFile (joined);
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        EXPECT_EQ (opened.reader->sampleRate, 44100.0);

        // Within two MPEG frames of the first file's frames and the second's at the first rate (the
        // second file's header frame may or may not decode to a frame of silence).
        const auto yielded = (double) firstFrames + (double) secondFrames * 44100.0 / 48000.0;
        const auto counted = opened.reader->lengthInSamples;
        EXPECT_GT ((double) counted, yielded);

        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (decodeAudioFrames (*opened.reader, 1, counted, audio));

        EXPECT_NEAR ((double) audio.getNumSamples(), yielded, 2 * 1152.0);
        EXPECT_LE (audio.getNumSamples(), counted);
        EXPECT_EQ (opened.reader->lengthInSamples, audio.getNumSamples());
        EXPECT_TRUE (allFinite (audio));

        // The second file is heard, not padded silence.
        const auto lastHalfSecond = audio.getRMSLevel (0, audio.getNumSamples() - 22050, 20000);
        EXPECT_GT (lastHalfSecond, 0.3f);

        juce::String error;
        EXPECT_TRUE (readAndAnalyseAudioFile (joined, {}, 120.0, &error).stepAnalysis.valid);
        EXPECT_TRUE (error.isEmpty()) << error;
    }
} // namespace dsg
