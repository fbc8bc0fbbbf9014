#pragma once

#include "SyntheticLoops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// Audio files for the analysis tests, written at test time: WAV through JUCE, the other formats
// transcoded from it with the Debian command-line encoders (sox, flac, vorbis-tools, lame; see
// scripts/install-deps.sh).
namespace dsg::test::loops
{
    // A folder that is removed with the object.
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("vork-analysis");
    };

    // Runs an encoder and waits for it; false (with the reason) when it is missing or fails.
    inline ::testing::AssertionResult runEncoder (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command, 0))
            return ::testing::AssertionFailure() << command[0] << " is not installed (scripts/install-deps.sh installs it)";

        if (! process.waitForProcessToFinish (60000))
        {
            process.kill();
            return ::testing::AssertionFailure() << command.joinIntoString (" ") << " did not finish";
        }

        if (process.getExitCode() != 0)
            return ::testing::AssertionFailure() << command.joinIntoString (" ") << " failed with " << (int) process.getExitCode();

        return ::testing::AssertionSuccess();
    }

    // Writes a WAV header with any rate, channel count and claimed data size, and `frames` frames of
    // 16-bit samples after it, every byte `fill` (0: silence; 0x10: a level of 0.13).
    inline juce::File writeRawWav (const juce::File& file, std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t claimedDataBytes, int frames, std::uint8_t fill = 0)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = (std::uint16_t) (channels * 2);
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + claimedDataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) (sampleRate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        out.writeRepeatedByte (fill, (size_t) frames * blockAlign);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // Writes an AIFF file at 44.1 kHz with any channel count, bit depth and frame count in its COMM
    // chunk and `dataBytes` zero bytes of sound data, its SSND chunk before or after the COMM chunk.
    inline juce::File writeRawAiff (const juce::File& file, std::uint16_t channels, std::uint16_t bits, std::uint32_t frames, int dataBytes, bool soundFirst = false)
    {
        juce::MemoryOutputStream comm, ssnd, out;
        comm.write ("COMM", 4);
        comm.writeIntBigEndian (18);
        comm.writeShortBigEndian ((short) channels);
        comm.writeIntBigEndian ((int) frames);
        comm.writeShortBigEndian ((short) bits);
        const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        comm.write (rate44100, sizeof (rate44100));

        ssnd.write ("SSND", 4);
        ssnd.writeIntBigEndian (8 + dataBytes);
        ssnd.writeIntBigEndian (0);
        ssnd.writeIntBigEndian (0);
        ssnd.writeRepeatedByte (0, (size_t) dataBytes);

        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + comm.getDataSize() + ssnd.getDataSize()));
        out.write ("AIFF", 4);
        out << (soundFirst ? ssnd : comm) << (soundFirst ? comm : ssnd);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // The byte offsets of a FLAC file's frames, as `flac --analyze` lists them.
    inline std::vector<size_t> flacFrameOffsets (const juce::File& flac)
    {
        const auto listing = flac.getSiblingFile (flac.getFileNameWithoutExtension() + ".ana");
        EXPECT_TRUE (runEncoder ({ "flac", "--silent", "--force", "--analyze", "-o", listing.getFullPathName(), flac.getFullPathName() }));

        juce::StringArray lines;
        lines.addLines (listing.loadFileAsString());
        std::vector<size_t> offsets;

        for (const auto& line : lines)
            if (line.startsWith ("frame="))
                offsets.push_back ((size_t) line.fromFirstOccurrenceOf ("offset=", false, false).getLargeIntValue());

        return offsets;
    }

    // A FLAC file's bytes with the sync code of the frame at `lostFrameOffset` zeroed (a decoder loses
    // that frame) and, when asked, the count of frames in its stream information zeroed (no length).
    inline juce::MemoryBlock damagedFlac (const juce::File& flac, std::optional<size_t> lostFrameOffset, bool zeroLength)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (flac.loadFileAsData (bytes));
        auto* data = static_cast<unsigned char*> (bytes.getData());

        if (lostFrameOffset.has_value())
            data[*lostFrameOffset] = data[*lostFrameOffset + 1] = 0;

        // "fLaC", the block header, then 36 bits of frames from the low half of byte 13 of the block.
        if (zeroLength)
        {
            data[21] &= 0xf0;
            std::fill (data + 22, data + 26, 0);
        }

        return bytes;
    }

    // A serial number for each Ogg stream this process encodes. The encoder's own pick comes from the
    // clock and its process id, so two encodes a second apart can share one, and links joined into one
    // chained file would then read as a single link.
    inline int nextOggSerial()
    {
        static std::atomic<int> next { 1 + juce::Random::getSystemRandom().nextInt (1 << 30) };
        return next++;
    }

    // Writes the loop as `name` in the format named by its extension ("wav", "aiff", "flac", "ogg" or
    // "mp3") and returns the file.
    inline juce::File writeLoopAs (const Loop& loop, const juce::File& folder, const juce::String& name, const juce::String& format)
    {
        const auto wav = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (writeWav (loop, wav));

        if (format == "wav")
            return wav;

        const auto out = folder.getChildFile (name + "." + format);
        const auto in = wav.getFullPathName();
        const auto target = out.getFullPathName();

        juce::StringArray command;

        if (format == "aiff")
            command = { "sox", in, target };
        else if (format == "flac")
            command = { "flac", "--silent", "--force", "--channel-map=none", "-o", target, in };
        else if (format == "ogg")
            command = { "oggenc", "--quiet", "-q", "6", "--serial", juce::String (nextOggSerial()), "-o", target, in };
        else if (format == "mp3")
            command = { "lame", "--quiet", "-b", "192", in, target };

        EXPECT_TRUE (runEncoder (command));
        return out;
    }
} // namespace dsg::test::loops
