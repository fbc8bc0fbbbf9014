#include <gtest/gtest.h>

#include "../analysis/AudioFiles.h"
#include "io/audio/AudioFileReading.h"
#include "io/analysis/AudioAnalysis.h"
#include "processor/LaneSampleBank.h"

#include <cmath>
#include <functional>

// Compressed files as tools and broken downloads leave them, through the decode path, the lane-sample
// load and the analysis: each holds all the audio it encodes, at its own speed.
namespace dsg
{
    namespace
    {
        namespace loops = test::loops;

        // What the decode path gives: the mono mix of the first 240 seconds.
        struct Decoded
        {
            AudioOpenStatus status = AudioOpenStatus::missing;
            double rate = 0.0;
            unsigned int channels = 0;
            juce::int64 lengthAtOpening = 0;
            juce::int64 bytesReadAtOpening = 0;
            std::vector<float> mono;
        };

        Decoded decode (const juce::File& file)
        {
            juce::AudioFormatManager formats;
            registerAudioFileFormats (formats);
            auto opened = openAudioFile (file, formats);

            Decoded decoded;
            decoded.status = opened.status;

            if (opened.status != AudioOpenStatus::ok)
                return decoded;

            auto& reader = *opened.reader;
            decoded.rate = reader.sampleRate;
            decoded.channels = reader.numChannels;
            decoded.lengthAtOpening = reader.lengthInSamples;
            decoded.bytesReadAtOpening = reader.input->getPosition();
            EXPECT_TRUE (decodeMonoFrames (reader, readableFrames (reader, opened.fileBytes, 240.0), true, decoded.mono));
            return decoded;
        }

        double rmsOf (const std::vector<float>& x, size_t from, size_t count)
        {
            double sum = 0.0;

            for (auto i = from; i < from + count; ++i)
                sum += (double) x[i] * x[i];

            return std::sqrt (sum / (double) count);
        }

        // The frequency of a sine by its zero crossings.
        double frequencyOf (const std::vector<float>& x, size_t from, size_t count, double rate)
        {
            auto crossings = 0;

            for (auto i = from + 1; i < from + count; ++i)
                if ((x[i - 1] < 0.0f) != (x[i] < 0.0f))
                    ++crossings;

            return crossings * 0.5 * rate / (double) count;
        }

        // A sine at half scale on every channel, encoded as MP3 at the bit rate given.
        juce::File mp3Sine (const juce::File& folder, const juce::String& name, double frequency, double seconds, double rate, int channels, int kbps)
        {
            auto loop = loops::sineLoop (frequency, seconds, rate, 0.5f);
            loop.audio.setSize (channels, loop.audio.getNumSamples(), true);

            for (int c = 1; c < channels; ++c)
                loop.audio.copyFrom (c, 0, loop.audio, 0, 0, loop.audio.getNumSamples());

            const auto wav = folder.getChildFile (name + ".wav");
            const auto mp3 = folder.getChildFile (name + ".mp3");
            EXPECT_TRUE (loops::writeWav (loop, wav));
            EXPECT_TRUE (loops::runEncoder ({ "lame", "--quiet", "-b", juce::String (kbps), wav.getFullPathName(), mp3.getFullPathName() }));
            return mp3;
        }

        juce::MemoryBlock bytesOf (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes));
            return bytes;
        }

        juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
        {
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        // The lane-sample load keeps the mono frames the decode path gives, and the analysis reads the
        // file as a loop at its own rate.
        void expectLaneSampleAndAnalysisOf (const juce::File& file, const Decoded& decoded)
        {
            LaneSampleBank bank;
            SampleBufferRef sample;
            ASSERT_TRUE (bank.loadSampleFile (file, sample));
            ASSERT_EQ (sample->audio.getNumChannels(), 1);
            ASSERT_EQ ((size_t) sample->audio.getNumSamples(), decoded.mono.size());
            EXPECT_EQ (sample->sampleRate, decoded.rate);
            EXPECT_TRUE (std::equal (decoded.mono.begin(), decoded.mono.end(), sample->audio.getReadPointer (0)));

            juce::String error;
            SampleAnalysisRequest request;
            request.scanBars = 1;
            const auto result = readAndAnalyseAudioFile (file, request, 120.0, &error);
            EXPECT_TRUE (result.stepAnalysis.valid) << error;
            EXPECT_EQ (result.stepAnalysis.sampleRate, decoded.rate);
        }
    } // namespace

    TEST (AudioFilesFromTheWild, Mp3PartsOfOtherRatesAndAfterAHolePlayWholeAtTheirOwnSpeed)
    {
        const loops::ScratchFolder scratch;
        const auto& folder = scratch.folder;

        struct Part
        {
            double frequency, seconds, rate;
            int channels, kbps;
        };

        const struct
        {
            const char* name;
            std::vector<Part> parts; // joined as `cat` joins them
            size_t holeBytes; // zeros written over the middle of the first part, as a download leaves them
        } rows[] = {
            { "48 kHz then 44.1 kHz", { { 220.0, 2.0, 48000.0, 2, 192 }, { 330.0, 2.0, 44100.0, 2, 192 } }, 0 },
            { "44.1 kHz then 8 kHz", { { 330.0, 2.0, 44100.0, 2, 192 }, { 440.0, 3.0, 8000.0, 1, 32 } }, 0 },
            { "mono 22.05 kHz then stereo 44.1 kHz", { { 220.0, 2.0, 22050.0, 1, 64 }, { 330.0, 2.0, 44100.0, 2, 192 } }, 0 },
            { "a 2 KB hole", { { 440.0, 4.0, 44100.0, 2, 192 } }, 2048 },
            { "a 64 KB hole", { { 440.0, 6.0, 44100.0, 2, 192 } }, 65536 },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            juce::MemoryOutputStream joined;
            double expectedFrames = 0.0, firstRate = 0.0;
            unsigned int expectedChannels = 1;

            for (size_t p = 0; p < row.parts.size(); ++p)
            {
                const auto& part = row.parts[p];
                const auto file = mp3Sine (folder, "part" + juce::String ((int) p), part.frequency, part.seconds, part.rate, part.channels, part.kbps);
                const auto alone = decode (file);
                ASSERT_EQ (alone.status, AudioOpenStatus::ok);
                ASSERT_EQ (alone.rate, part.rate);

                if (p == 0)
                    firstRate = part.rate;

                expectedFrames += (double) alone.mono.size() * firstRate / part.rate;

                // In the format the file begins with, as far as opening reads.
                if (p == 0)
                    expectedChannels = (unsigned int) part.channels;
                joined << bytesOf (file);
            }

            auto bytes = joined.getMemoryBlock();

            if (row.holeBytes > 0)
            {
                std::fill_n (static_cast<char*> (bytes.getData()) + bytes.getSize() / 2, row.holeBytes, 0);
                expectedFrames -= (double) row.holeBytes * 8.0 / (row.parts[0].kbps * 1000.0) * firstRate;
            }

            const auto file = writeBytes (folder.getChildFile ("joined.mp3"), bytes);
            const auto decoded = decode (file);
            ASSERT_EQ (decoded.status, AudioOpenStatus::ok);
            EXPECT_EQ (decoded.rate, firstRate);
            EXPECT_EQ (decoded.channels, expectedChannels);

            // All of it, within a few MPEG frames (a joined part's header frame, frames the hole cut).
            EXPECT_NEAR ((double) decoded.mono.size(), expectedFrames, 3 * 1152.0 * std::max (1.0, firstRate / row.parts.back().rate));
            EXPECT_LE ((double) decoded.mono.size(), (double) decoded.lengthAtOpening);

            // The first and the last part at their own pitch and level: the end is heard, not silence.
            const auto window = (size_t) (0.25 * firstRate);
            const auto lastWindow = decoded.mono.size() - window - (size_t) (0.1 * firstRate);
            EXPECT_NEAR (frequencyOf (decoded.mono, window, window, firstRate), row.parts.front().frequency, row.parts.front().frequency * 0.02);
            EXPECT_NEAR (frequencyOf (decoded.mono, lastWindow, window, firstRate), row.parts.back().frequency, row.parts.back().frequency * 0.02);
            EXPECT_NEAR (rmsOf (decoded.mono, lastWindow, window), 0.5 / std::sqrt (2.0), 0.05);

            expectLaneSampleAndAnalysisOf (file, decoded);
        }
    }

    TEST (AudioFilesFromTheWild, ALongMp3BrokenIntoRunsIsReadOnlyAsFarAsItsFirstMinute)
    {
        // Ten minutes of a drum loop whose frames a stray byte every 8,192 breaks into runs, as a radio
        // recording with its stream metadata left in: a lane sample's first minute is found and read
        // without the rest of the file, and is what the first 70 s of the file alone give.
        const loops::ScratchFolder scratch;
        const auto& folder = scratch.folder;
        const auto clipWav = folder.getChildFile ("clip.wav"), clipMp3 = folder.getChildFile ("clip.mp3");
        ASSERT_TRUE (loops::writeWav (loops::drumLoop (120.0, 5, 44100.0, 2), clipWav)); // 10 s
        ASSERT_TRUE (loops::runEncoder ({ "lame", "--quiet", "-t", "-b", "128", clipWav.getFullPathName(), clipMp3.getFullPathName() }));
        const auto clip = bytesOf (clipMp3);

        juce::MemoryOutputStream recording;
        juce::int64 written = 0;

        for (int copy = 0; copy < 60; ++copy)
        {
            for (size_t i = 0; i < clip.getSize(); ++i)
            {
                recording.writeByte (clip[i]);

                if (++written % 8192 == 0)
                    recording.writeByte (0);
            }
        }

        const auto whole = recording.getMemoryBlock();
        const auto file = writeBytes (folder.getChildFile ("recording.mp3"), whole);
        const auto firstSeventySeconds = writeBytes (folder.getChildFile ("first-70-s.mp3"), juce::MemoryBlock (whole.getData(), whole.getSize() * 7 / 60));

        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);
        auto opened = openAudioFile (file, formats);
        ASSERT_EQ (opened.status, AudioOpenStatus::ok);
        const auto minute = readableFrames (*opened.reader, opened.fileBytes, 60.0);
        ASSERT_EQ (minute, 60 * 44100);

        std::vector<float> mono;
        ASSERT_TRUE (decodeMonoFrames (*opened.reader, minute, true, mono));
        EXPECT_LT (opened.reader->input->getPosition(), whole.getSize() * 2 / 10);
        EXPECT_TRUE (holdsFrameAt (*opened.reader, opened.fileBytes, minute));
        EXPECT_FALSE (knownLength (*opened.reader, opened.fileBytes).has_value());

        const auto alone = decode (firstSeventySeconds);
        ASSERT_GT (alone.mono.size(), mono.size());
        EXPECT_TRUE (std::equal (mono.begin(), mono.end(), alone.mono.begin()));

        LaneSampleBank bank;
        SampleBufferRef sample;
        juce::String note;
        ASSERT_TRUE (bank.loadSampleFile (file, sample, &note));
        EXPECT_EQ (sample->audio.getNumSamples(), minute);
        EXPECT_EQ (note, "only its first 60 s are kept.");
    }

    TEST (AudioFilesFromTheWild, FlacKeepsItsTimingPastALostFrameAndNeedsNoLengthInItsHeader)
    {
        const loops::ScratchFolder scratch;
        const auto& folder = scratch.folder;

        // Two bars of a loop at half scale (the file holds its samples), in frames of 4,096.
        auto loop = loops::drumLoop (120.0, 2);
        loop.audio.applyGain (0.5f);
        const auto wav = folder.getChildFile ("loop.wav");
        const auto flac = folder.getChildFile ("loop.flac");
        ASSERT_TRUE (loops::writeWav (loop, wav));
        ASSERT_TRUE (loops::runEncoder ({ "flac", "--silent", "--force", "--blocksize=4096", "-o", flac.getFullPathName(), wav.getFullPathName() }));

        const auto reference = decode (flac);
        ASSERT_EQ (reference.status, AudioOpenStatus::ok);
        ASSERT_EQ (reference.mono.size(), (size_t) loop.audio.getNumSamples());
        constexpr float sixteenBitStep = 1.0f / 32767.0f;

        for (size_t i = 0; i < reference.mono.size(); ++i)
            ASSERT_NEAR (reference.mono[i], loop.audio.getSample (0, (int) i), sixteenBitStep) << i;

        constexpr size_t lostFrame = 10;
        const auto frameOffsets = loops::flacFrameOffsets (flac);
        ASSERT_GT (frameOffsets.size(), lostFrame + 1);

        const struct
        {
            const char* name;
            bool zeroSync, zeroLength;
        } rows[] = {
            { "a frame's sync code zeroed", true, false },
            { "no length in its stream information", false, true },
            { "both", true, true },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            const auto file = writeBytes (folder.getChildFile (juce::String (row.name) + ".flac"),
                                          loops::damagedFlac (flac, row.zeroSync ? std::optional (frameOffsets[lostFrame]) : std::nullopt, row.zeroLength));
            const auto decoded = decode (file);
            ASSERT_EQ (decoded.status, AudioOpenStatus::ok);

            // What the reference decoder gives when told to decode through errors: the frames it cannot
            // read are silence of their length, every other frame is where it was.
            const auto throughErrors = folder.getChildFile ("through-errors.wav");
            ASSERT_TRUE (loops::runEncoder ({ "flac", "--silent", "--force", "--decode", "--decode-through-errors", "-o", throughErrors.getFullPathName(), file.getFullPathName() }));
            const auto expected = decode (throughErrors);
            ASSERT_EQ (decoded.mono.size(), reference.mono.size());
            ASSERT_EQ (decoded.mono, expected.mono);

            // Of the intact file, no more than the lost frame and the one the decoder drops finding its
            // way back differ.
            size_t differing = 0;

            for (size_t i = 0; i < decoded.mono.size(); ++i)
                if (decoded.mono[i] != reference.mono[i])
                    ++differing;

            constexpr size_t frameLength = 4096;
            EXPECT_LE (differing, row.zeroSync ? 2 * frameLength : 0);

            if (row.zeroSync)
            {
                EXPECT_GT (differing, frameLength);
            }

            // Without a length, opening reads the stream information, not the frames.
            if (row.zeroLength)
            {
                EXPECT_LT (decoded.bytesReadAtOpening, file.getSize() / 2);
            }

            expectLaneSampleAndAnalysisOf (file, decoded);
        }
    }

    TEST (AudioFilesFromTheWild, AnEightChannel384kHzFlacIsKeptAsTheMonoMixItIsHeardAs)
    {
        const loops::ScratchFolder scratch;

        // Half a second on eight channels: the first two hold 0.25 and -0.75 for a mean of -0.25, the
        // others full scale, which is never heard.
        loops::Loop loop;
        loop.sampleRate = 384000.0;
        loop.audio.setSize (8, 192000);

        for (int c = 0; c < 8; ++c)
        {
            const auto level = c == 0 ? 0.25f : (c == 1 ? -0.75f : 0.99f);
            juce::FloatVectorOperations::fill (loop.audio.getWritePointer (c), level, loop.audio.getNumSamples());
        }

        const auto file = loops::writeLoopAs (loop, scratch.folder, "eight", "flac");
        const auto decoded = decode (file);
        ASSERT_EQ (decoded.status, AudioOpenStatus::ok);
        ASSERT_EQ (decoded.channels, 8u);
        ASSERT_EQ (decoded.mono.size(), 192000u);

        for (const auto x : decoded.mono)
            ASSERT_NEAR (x, -0.25f, 1.0f / 32767.0f);

        expectLaneSampleAndAnalysisOf (file, decoded);
    }
} // namespace dsg
