#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// MPEG-1 Layer III frames written header by header, for the frame search's hardest inputs: mono at
// 32 kHz, no CRC, each frame's side information all zeros, so that a decoder makes silence of it
// whatever else its bytes hold. Needs no encoder.
namespace dsg::test::silentmp3
{
    inline constexpr double rate = 32000.0;
    inline constexpr int samplesPerFrame = 1152;

    // The bytes of a frame at 32 kHz of bit-rate index 1 to 14 (32 to 320 kb/s), without padding:
    // 144 x kb/s x 1000 / 32000.
    inline int frameBytes (int bitRateIndex)
    {
        static constexpr int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
        return 144 * kbps[bitRateIndex] * 1000 / 32000;
    }

    inline void writeHeader (juce::MemoryBlock& bytes, size_t at, int bitRateIndex)
    {
        constexpr std::uint8_t rate32kHz = 2 << 2, mono = 3 << 6;
        bytes[at] = (char) 0xff;
        bytes[at + 1] = (char) 0xfb; // MPEG-1, Layer III, no CRC
        bytes[at + 2] = (char) ((bitRateIndex << 4) | rate32kHz);
        bytes[at + 3] = (char) mono;
    }

    // Two frames of 128 kb/s, back to back: a one-shot of 2,304 silent samples.
    inline juce::MemoryBlock oneShot()
    {
        juce::MemoryBlock bytes ((size_t) (2 * frameBytes (9)), true);
        writeHeader (bytes, 0, 9);
        writeHeader (bytes, (size_t) frameBytes (9), 9);
        return bytes;
    }

    // Pairs of frames nested in one another, each pair's second frame ending further back in the zeros
    // that follow these bytes than the pair before: pair k starts 24k bytes in with a frame of 320 kb/s
    // (1,440 bytes, its side information clear of the next header), and goes on with a frame of bit-rate
    // index 14 - k. The zeros after them must be at least 1,440 bytes long to hold the ends; the first
    // pair, 2,880 bytes of frames, is silent.
    inline constexpr int framePairCount = 14, framePairSpacing = 24;

    inline juce::MemoryBlock framePairs()
    {
        const auto first = frameBytes (14);
        juce::MemoryBlock bytes ((size_t) (first + (framePairCount - 1) * framePairSpacing + 4), true);

        for (int k = 0; k < framePairCount; ++k)
        {
            writeHeader (bytes, (size_t) (k * framePairSpacing), 14);
            writeHeader (bytes, (size_t) (k * framePairSpacing + first), 14 - k);
        }

        return bytes;
    }

    // Tags the frame search passes by their sizes: an ID3v2 tag of its header alone, and an APE tag of
    // a header and a footer with no items between them.
    inline juce::MemoryBlock emptyId3v2Tag()
    {
        return juce::MemoryBlock ("ID3\x04\0\0\0\0\0\0", 10);
    }

    inline juce::MemoryBlock emptyApeTag()
    {
        juce::MemoryOutputStream out;

        for (const auto flags : { 0xa0000000u, 0x80000000u }) // has a header; is the header
        {
            out.write ("APETAGEX", 8);
            out.writeInt (2000);
            out.writeInt (32); // the footer
            out.writeInt (0);
            out.writeInt ((int) flags);
            out.writeRepeatedByte (0, 8);
        }

        return out.getMemoryBlock();
    }

    // Writes `head`, then `zeros` zero bytes, then `tail` (none when empty). Written sparse where the
    // file system allows, so that a file of gigabytes of zeros takes no room and no time to write.
    inline bool writeWithZeros (const juce::File& file, const juce::MemoryBlock& head, juce::int64 zeros, const juce::MemoryBlock& tail = {})
    {
        if (! file.deleteFile())
            return false;

        juce::FileOutputStream out (file);
        const auto end = (juce::int64) head.getSize() + zeros;

        if (! out.openedOk() || ! out.write (head.getData(), head.getSize()))
            return false;

        // The hole ends in a zero written, so that the file reaches its length without a tail.
        if (zeros > 0 && (! out.setPosition (end - 1) || ! out.writeByte (0)))
            return false;

        return (tail.isEmpty() || out.write (tail.getData(), tail.getSize())) && out.getPosition() == end + (juce::int64) tail.getSize();
    }
} // namespace dsg::test::silentmp3
