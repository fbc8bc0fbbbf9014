/*
 * Runs a lane sample bank against small audio files written into temporary folders, checking what
 * it decodes, what it refuses and how it selects. Most decoding tests go from files on disk
 * through a scanned library or straight into loadSampleFile, then look at the mono buffer that
 * comes out. A file that cannot be decoded keeps its place in the list with a null buffer, so
 * entries and buffers stay parallel. The selection tests skip the disk and fill a slot by name.
 * The last test follows a session rate change through its begin, prepare and install steps, and
 * then the release of the replaced buffer.
 */
#include "SampleTestFiles.h"

#include "io/DragLog.h"
#include "io/audio/AudioFileReading.h"
#include "platform/FileWriteFaults.h"
#include "model/LaneTypes.h"
#include "processor/LaneSampleBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dsg
{
    namespace
    {
        // Scans at once and returns the library by value, so each call lists the folder as it is
        // at that moment. The load test relies on this when it scans again after deleting a file.
        LaneSampleLibrary scanned (const juce::File& root)
        {
            LaneSampleLibrary library;
            library.explicitRoot = root;
            library.rescan();
            return library;
        }

    } // namespace

    TEST (SamplesBank, LoadDecodesWholeFilesWithTheirOwnRate)
    {
        test::TempFolder temp;
        // Changes sign at every frame, so finding -0.25 at frame 1 shows that the frames kept
        // their order and that mixing two channels into one kept the level.
        const auto alternating = [] (int i)
        { return i % 2 == 0 ? 0.25f : -0.25f; };
        test::writeWav (temp.folder.getChildFile ("Kick/a.wav"), 300, 44100.0, 2, alternating);
        test::writeWav (temp.folder.getChildFile ("Kick/b.wav"), 100, 96000.0);
        // The scan lists by extension, so this text file becomes the third entry, and only
        // decoding finds out that it holds no audio.
        temp.folder.getChildFile ("Kick/c.wav").replaceWithText ("not audio");

        LaneSampleBank bank;
        bank.load (scanned (temp.folder));

        const auto& slot = bank.getSlot (LaneType::Kick);
        // Entries and buffers are indexed together, so both sizes must hold before the elements
        // below are read.
        ASSERT_EQ (slot.entries.size(), 3u);
        ASSERT_EQ (slot.buffers.size(), 3u);
        ASSERT_NE (slot.buffers[0], nullptr);
        EXPECT_EQ (slot.buffers[0]->audio.getNumChannels(), 1); // the stereo file as the voices hear it
        EXPECT_EQ (slot.buffers[0]->audio.getNumSamples(), 300);
        EXPECT_EQ (slot.buffers[0]->sampleRate, 44100.0);
        // The tolerance leaves room for the rounding to integer samples in the file.
        EXPECT_NEAR (slot.buffers[0]->audio.getSample (0, 1), -0.25f, 1.0e-3f);
        EXPECT_EQ (slot.buffers[1]->sampleRate, 96000.0);
        EXPECT_EQ (slot.buffers[2], nullptr) << "an unreadable file stays listed without audio";

        EXPECT_EQ (bank.getSelectedName (LaneType::Kick), "a");
        // A lane without files answers with a placeholder name and a null buffer, so callers need
        // no separate check before asking.
        EXPECT_EQ (bank.getSelectedName (LaneType::Snare), "(empty)");
        EXPECT_FALSE (bank.hasSamples (LaneType::Snare));
        EXPECT_EQ (bank.getSampleBuffer (LaneType::Snare), nullptr);

        // A selection survives a reload by position and is clamped when the list shrinks.
        bank.select (LaneType::Kick, 2);
        // Leaves b and c. The selected index 2 is then past the end and falls to 1, the last
        // entry, which is c.
        temp.folder.getChildFile ("Kick/a.wav").deleteFile();
        bank.load (scanned (temp.folder));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Kick), 1);
        EXPECT_EQ (bank.getSelectedName (LaneType::Kick), "c");
    }

    // A sample on a disk whose reads fail part-way: a tail of silence would pass for the sample, so it
    // stays listed without audio, and the log names the file and the reason.
    TEST (SamplesBank, ASampleWhoseReadsFailPartWayIsNotLoaded)
    {
        test::TempFolder temp;
        const auto kick = temp.folder.getChildFile ("Kick/kick.wav");
        test::writeWav (kick, 100000); // 200 KB of 16-bit audio
        // Scanned while the disk still works, so that only the decoding in load meets the fault.
        const auto library = scanned (temp.folder);
        LaneSampleBank bank;

        {
            // The first 65536 of about 200000 bytes read well, so the header and the early frames
            // decode and the failure comes in the middle of the audio. The fault ends with this
            // block, before the log is read back and the sample is loaded again.
            const test::DiskThatFailsReadsAfter disk (65536, platform::ReadFault::error);
            bank.load (library);
        }

        ASSERT_EQ (bank.getSlot (LaneType::Kick).entries.size(), 1u);
        EXPECT_EQ (bank.getSlot (LaneType::Kick).buffers[0], nullptr);
        EXPECT_EQ (bank.getSelectedName (LaneType::Kick), "kick");
        const auto log = dragLogPath().loadFileAsString();
        EXPECT_TRUE (log.contains ("lane sample not loaded: " + kick.getFullPathName() + ": Reading it failed (Input/output error).")) << log;

        // Read whole once the disk reads again.
        bank.load (library);
        ASSERT_NE (bank.getSlot (LaneType::Kick).buffers[0], nullptr);
        EXPECT_EQ (bank.getSlot (LaneType::Kick).buffers[0]->audio.getNumSamples(), 100000);
    }

    TEST (SamplesBank, AHeaderCannotSizeTheBufferBeyondTheFile)
    {
        test::TempFolder temp;
        const auto file = temp.folder.getChildFile ("Kick/huge.wav");
        test::writeWav (file, 64);

        // Claim almost 2 GiB of audio in the data chunk of a file of a few hundred bytes.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* begin = static_cast<char*> (bytes.getData());
        const char tag[] = "data";
        // Searched for rather than taken at a fixed offset, because other chunks may stand before
        // the audio. The array also holds a terminating zero, which tag + 4 leaves out of the
        // match.
        auto* dataChunk = std::search (begin, begin + bytes.getSize(), tag, tag + 4);
        ASSERT_NE (dataChunk, begin + bytes.getSize());
        // At two bytes a frame this claims 1073741816 frames, where the file holds 64.
        const juce::uint32 claimed = 0x7ffffff0; // little-endian like the file
        // In a WAV file the four bytes after a chunk's tag are its size, so only the claim changes
        // and the audio stays as it was.
        std::memcpy (dataChunk + 4, &claimed, sizeof (claimed));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        LaneSampleBank bank;
        SampleBufferRef buffer;
        // The false claim does not get the file refused; it is loaded with what is really there.
        ASSERT_TRUE (bank.loadSampleFile (file, buffer));
        // The file size includes the header, so the bound is a little looser than the 64 frames
        // written, yet far below the claim.
        EXPECT_LE (buffer->audio.getNumSamples(), file.getSize() / 2) << "no more 16-bit frames than the file has bytes for";
    }

    TEST (SamplesBank, AWavIsReadWholeAsTheMeanOfItsFirstTwoChannelsACompressedStreamItsFirstMinute)
    {
        test::TempFolder temp;

        // Writes `seconds` of audio in the format the name's extension says; channel c holds c + 1
        // quarters of full scale.
        const auto write = [&] (const char* name, double rate, int channels, double seconds)
        {
            const auto file = temp.folder.getChildFile (name);
            // For the long rows this is 8000 * 70 = 560000 frames, of which 60 seconds, or 480000
            // frames, are expected back.
            juce::AudioBuffer<float> audio (channels, (int) (rate * seconds));
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.25f * (float) (c + 1), audio.getNumSamples());

            juce::AudioFormatManager formats;
            formats.registerFormat (new juce::WavAudioFormat(), true);
            formats.registerFormat (new juce::FlacAudioFormat(), false);
            // The writer takes over the stream and completes the file when it is destroyed at the
            // end of the lambda, so the caller gets a file that is ready to be read.
            std::unique_ptr<juce::AudioFormatWriter> writer (formats.findFormatForFileExtension (file.getFileExtension())->createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 16, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            return file;
        };

        const struct
        {
            const char* name;
            double rate;
            int channels;
            double seconds;
            int frames; // 0: refused
            // For three.wav the first two channels hold 0.25 and 0.5, whose mean is 0.375. Taking
            // in the third channel at 0.75 would give 0.5, so the value tells the two mixes apart.
            float heard; // the one channel kept: what the voices hear
        } rows[] = {
            { "long.wav", 8000.0, 1, 70.0, 480000, 0.25f }, // its first minute kept
            { "three.wav", 44100.0, 3, 0.1, 4410, 0.375f },
            { "long.flac", 8000.0, 1, 70.0, 480000, 0.25f }, // its bytes would allow far more than it holds
            { "slow.wav", 4000.0, 1, 0.5, 0, 0.0f }, // rates outside 8..384 kHz are refused
            { "fast.wav", 768000.0, 1, 0.01, 0, 0.0f },
        };

        LaneSampleBank bank;

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            SampleBufferRef buffer;
            const auto loaded = bank.loadSampleFile (write (row.name, row.rate, row.channels, row.seconds), buffer);
            ASSERT_EQ (loaded, row.frames > 0);

            if (! loaded)
                continue;

            ASSERT_EQ (buffer->audio.getNumChannels(), 1);
            EXPECT_EQ (buffer->audio.getNumSamples(), row.frames);
            EXPECT_EQ (buffer->sampleRate, row.rate);
            // Looks at the last frame kept, which would be silent if the buffer had been sized for
            // the whole stretch but filled only in part.
            EXPECT_NEAR (buffer->audio.getSample (0, row.frames - 1), row.heard, 0.001f);
        }
    }

    TEST (SamplesBank, DecodedSamplesAreFiniteAndBounded)
    {
        test::TempFolder temp;
        const auto file = temp.folder.getChildFile ("Kick/poison.wav");

        const float values[] { 0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, -0.25f };
        const auto valueAt = [&values] (int i)
        { return values[i]; };
        // Written with 32 bits a sample, which stores floats. Integer samples could not carry NaN,
        // infinity or 1.0e30 into the decoder.
        test::writeWav (file, (int) std::size (values), 44100.0, 1, valueAt, 32);

        LaneSampleBank bank;
        SampleBufferRef buffer;
        ASSERT_TRUE (bank.loadSampleFile (file, buffer));
        ASSERT_EQ (buffer->audio.getNumSamples(), (int) std::size (values));

        // What is not finite becomes silence, while a finite value that is too large is held at
        // the limit with its sign kept. Ordinary values pass unchanged.
        const float expected[] { 0.5f, 0.0f, 0.0f, 0.0f, maxDecodedSampleMagnitude, -maxDecodedSampleMagnitude, -0.25f };
        for (int i = 0; i < buffer->audio.getNumSamples(); ++i)
            EXPECT_EQ (buffer->audio.getSample (0, i), expected[i]) << i;

        // The buffer's mono data is checked apart from its audio, since a bad value could reach it
        // by itself.
        for (const auto v : buffer->mono)
            EXPECT_TRUE (std::isfinite (v));
    }

    TEST (SamplesBank, SelectionStepsWrapAndClamp)
    {
        LaneSampleBank bank;
        test::replaceSlot (bank, LaneType::Kick, { "a", "b", "c" });

        // The selection starts at 0, so one step back wraps to 2 and one step on wraps to 0 again.
        EXPECT_TRUE (bank.selectPrevious (LaneType::Kick));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Kick), 2);
        EXPECT_TRUE (bank.selectNext (LaneType::Kick));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Kick), 0);
        // A direct choice clamps where a step wraps: 9 becomes 2, the last entry, and -4 becomes
        // 0. Both still count as a selection and return true.
        EXPECT_TRUE (bank.select (LaneType::Kick, 9));
        EXPECT_EQ (bank.getSelectedName (LaneType::Kick), "c");
        EXPECT_TRUE (bank.select (LaneType::Kick, -4));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Kick), 0);

        // With nothing to select, each call returns false and the index stays 0, unlike an index
        // out of range in a filled lane.
        EXPECT_FALSE (bank.select (LaneType::Perc, 3));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Perc), 0);
        EXPECT_FALSE (bank.selectNext (LaneType::Perc));
        EXPECT_FALSE (bank.selectNextMatching (LaneType::Perc, { "x" }));
    }

    TEST (SamplesBank, NextMatchingWrapsAmongKeywordMatches)
    {
        const std::vector<juce::String> keywords { "Dirty_South", "Dirty South", "DirtySouth" };

        LaneSampleBank bank;
        // Case is ignored: entry 2 matches "Dirty South" and entry 3 matches "DirtySouth".
        test::replaceSlot (bank, LaneType::Kick, { "a", "b", "dirty south 1", "DIRTYSOUTH 2" });

        std::vector<int> visited;
        for (int i = 0; i < 3; ++i)
        {
            bank.selectNextMatching (LaneType::Kick, keywords);
            visited.push_back (bank.getSelectedIndex (LaneType::Kick));
        }
        // From 0 the search passes b and reaches 2, then 3, then wraps past a and b to 2 again.
        EXPECT_EQ (visited, (std::vector<int> { 2, 3, 2 }));

        test::replaceSlot (bank, LaneType::Kick, { "a", "b", "c" });
        bank.select (LaneType::Kick, 2);
        EXPECT_TRUE (bank.selectNextMatching (LaneType::Kick, keywords));
        EXPECT_EQ (bank.getSelectedIndex (LaneType::Kick), 0) << "no match: a plain advance";

        EXPECT_FALSE (LaneSampleBank::entryMatches ({ juce::File ("/x/a.wav"), "a" }, {}));
        // An empty keyword has to be ruled out expressly, because a plain substring test finds it
        // in every name.
        EXPECT_FALSE (LaneSampleBank::entryMatches ({ juce::File ("/x/a.wav"), "a" }, { "" }));
        EXPECT_TRUE (LaneSampleBank::entryMatches ({ juce::File ("/packs/dirty_south/a.wav"), "a" }, keywords)) << "the path counts too";
    }
} // namespace dsg

namespace dsg
{
    TEST (SamplesBank, ANewSessionRateRemakesTheVoicesFramesAndKeepsHeldBuffersAlive)
    {
        LaneSampleBank bank;
        const auto ramp = [] (int i)
        { return (float) i / 100.0f; };
        // A copy that can still be changed, because it has to be prepared for the first session
        // rate before the bank takes it.
        auto sample = std::make_shared<SampleBuffer> (*test::makeSample (100, 44100.0, ramp));
        prepareSampleForSession (*sample, 44100.0);
        test::replaceSlot (bank, LaneType::Kick, {}, { std::move (sample) });

        // Copies the reference rather than binding to it, so it counts as an owner of its own when
        // the bank lets the buffer go.
        auto held = bank.getSampleBuffer (LaneType::Kick); // as a sounding voice holds it
        auto change = bank.beginSessionRateChange (88200.0);
        ASSERT_EQ (change.before.size(), 1u);

        // Static, so it works on the change alone without touching the bank. The bank's own
        // buffers are replaced only by the install step that follows.
        LaneSampleBank::prepareSessionRateChange (change);
        bank.installSessionRateChange (change);

        // At twice the rate a voice at pitch 1 reads every frame twice, halfway between on the second.
        const auto& remade = bank.getSampleBuffer (LaneType::Kick);
        ASSERT_NE (remade, held);
        ASSERT_EQ (remade->sessionRate, 88200.0);
        // 100 frames * 88200 / 44100 = 200.
        ASSERT_EQ (remade->sessionFrameCount(), 200);
        // Frame 3 lies at 3 / 2 = 1.5 in the source, halfway between 0.01 and 0.02.
        EXPECT_FLOAT_EQ (remade->sessionFrames()[3], 0.015f);
        EXPECT_EQ (held->sessionRate, 44100.0);

        // The held buffer outlives the change until the voice lets go.
        change = {};
        // The change has dropped its references by now, so the held one alone keeps the old buffer
        // from being released.
        EXPECT_TRUE (bank.takeReleasableBuffers().empty());
        // Watches without owning, so it can tell when the buffer is really gone.
        const std::weak_ptr<const SampleBuffer> watch (held);
        held = nullptr;
        // The returned list is a temporary and the last owner. It dies at the end of this
        // statement, which is why the watch has expired on the next line.
        EXPECT_EQ (bank.takeReleasableBuffers().size(), 1u);
        EXPECT_TRUE (watch.expired());
    }
} // namespace dsg
