#include <gtest/gtest.h>

#include "SilentMp3Frames.h"
#include "UnusualAudioFiles.h"
#include "io/audio/Mp3FrameScan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// What the frame search reads of frames followed by a gigabyte of zeros, or of files made of one part
// repeated: its limits, not the file; and what it finds in quiet PCM: nothing.
namespace dsg
{
    namespace
    {
        // `head`, then `zeros` zero bytes, then `tail`, made up as they are read; counts what is read.
        class ZerosAfterStream final : public juce::InputStream
        {
        public:
            ZerosAfterStream (juce::MemoryBlock headToUse, juce::int64 zerosToUse, juce::MemoryBlock tailToUse)
                : head (std::move (headToUse))
                , tail (std::move (tailToUse))
                , zeros (zerosToUse)
            {
            }

            juce::int64 getTotalLength() override { return (juce::int64) head.getSize() + zeros + (juce::int64) tail.getSize(); }
            juce::int64 getPosition() override { return position; }
            bool isExhausted() override { return position >= getTotalLength(); }

            bool setPosition (juce::int64 newPosition) override
            {
                position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
                return true;
            }

            int read (void* destBuffer, int maxBytesToRead) override
            {
                const auto count = (int) std::min<juce::int64> (maxBytesToRead, getTotalLength() - position);
                auto* dest = static_cast<char*> (destBuffer);
                const auto tailStart = (juce::int64) head.getSize() + zeros;

                for (int i = 0; i < count; ++i)
                {
                    const auto at = position + i;
                    dest[i] = at < (juce::int64) head.getSize() ? head[(int) at] : (at < tailStart ? 0 : tail[(int) (at - tailStart)]);
                }

                position += count;
                bytesRead += count;
                return count;
            }

            juce::int64 bytesRead = 0;

        private:
            juce::MemoryBlock head, tail;
            juce::int64 zeros, position = 0;
        };

        // `part` repeated to `length` bytes, made up as it is read; counts what is read.
        class RepeatingStream final : public juce::InputStream
        {
        public:
            RepeatingStream (juce::MemoryBlock partToUse, juce::int64 lengthToUse)
                : part (std::move (partToUse))
                , length (lengthToUse)
            {
            }

            juce::int64 getTotalLength() override { return length; }
            juce::int64 getPosition() override { return position; }
            bool isExhausted() override { return position >= length; }

            bool setPosition (juce::int64 newPosition) override
            {
                position = juce::jlimit<juce::int64> (0, length, newPosition);
                return true;
            }

            int read (void* destBuffer, int maxBytesToRead) override
            {
                const auto count = (int) std::min<juce::int64> (maxBytesToRead, length - position);
                auto* dest = static_cast<char*> (destBuffer);

                for (int i = 0; i < count; ++i)
                    dest[i] = part[(int) ((position + i) % (juce::int64) part.getSize())];

                position += count;
                bytesRead += count;
                return count;
            }

            juce::int64 bytesRead = 0;

        private:
            juce::MemoryBlock part;
            juce::int64 length, position = 0;
        };
    } // namespace

    TEST (Mp3FrameScan, FramesBeforeAGigabyteOfZerosCostTheSearchItsLimitsNotTheZeros)
    {
        // Frame pairs ending ever further back in the zeros, with a byte after them, and a one-shot:
        // either way the first two frames are the stream, and the search reads up to the junk it
        // crosses and the windows around it, not the gigabyte.
        namespace silent = test::silentmp3;
        constexpr juce::int64 gigabyte = 1 << 30;
        const auto frame = silent::frameBytes (9);

        struct Case
        {
            const char* name;
            juce::MemoryBlock head, tail;
            juce::int64 runBytes;
        };

        const Case cases[] = {
            { "frame pairs, then a byte", silent::framePairs(), juce::MemoryBlock ("\x01", 1), 2 * silent::frameBytes (14) },
            { "one-shot", silent::oneShot(), {}, 2 * frame },
            { "one-shot, then a byte", silent::oneShot(), juce::MemoryBlock ("\x01", 1), 2 * frame },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            ZerosAfterStream stream (c.head, gigabyte, c.tail);
            Mp3FrameScanner scanner (stream);
            scanner.scanUntil (std::numeric_limits<juce::int64>::max());

            ASSERT_EQ (scanner.getRuns().size(), 1u);
            EXPECT_EQ (scanner.getRuns()[0].start, 0);
            EXPECT_EQ (scanner.getRuns()[0].bytes, c.runBytes);
            EXPECT_LT (stream.bytesRead, 8 * maxMp3JunkBytes);
        }
    }

    TEST (Mp3FrameScan, JunkAndTagsCostTheSearchAFixedAmountForTheWholeStream)
    {
        // 100 MiB of one part repeated: a frame that a tag ends (a run of its own), then a little less
        // junk than the search crosses between frames; or empty tags alone. The search crosses a fixed
        // amount of junk and tags, and what the frames it found allow, then ends the stream: it reads
        // a few windows, not the file.
        namespace silent = test::silentmp3;
        juce::MemoryOutputStream frameThenJunk;
        juce::MemoryBlock frame ((size_t) silent::frameBytes (9), true);
        silent::writeHeader (frame, 0, 9);
        frameThenJunk << frame << silent::emptyId3v2Tag();
        frameThenJunk.writeRepeatedByte (0x55, (size_t) maxMp3JunkBytes - 10000);

        struct Case
        {
            const char* name;
            juce::MemoryBlock part;
            size_t maxRuns;
        };

        const Case cases[] = {
            { "one-frame runs", frameThenJunk.getMemoryBlock(), 3 },
            { "empty ID3v2 tags", silent::emptyId3v2Tag(), 0 },
            { "empty APE tags", silent::emptyApeTag(), 0 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            RepeatingStream stream (c.part, 100 << 20);
            Mp3FrameScanner scanner (stream);
            scanner.scanUntil (std::numeric_limits<juce::int64>::max());

            EXPECT_LE (scanner.getRuns().size(), c.maxRuns);
            EXPECT_LT (stream.bytesRead, 8 * maxMp3JunkBytes);
        }
    }

    TEST (Mp3FrameScan, QuietPcmHoldsNoRunOfFrames)
    {
        // Quiet 16-bit noise before zeros, and kicks that decay into silence as big-endian PCM (.au
        // and .caf): full of free-format layer III headers, some of them as far apart as frames.
        std::vector<juce::MemoryBlock> files;

        for (int seed = 0; seed < 200; ++seed)
            files.push_back (test::unusual::quietPcmThenZeros (seed));

        for (auto frequency = 40.0; frequency < 120.0; frequency += 1.0)
            for (const auto caf : { false, true })
                files.push_back (test::unusual::bigEndianOneShot (caf, frequency, 0.25));

        for (size_t i = 0; i < files.size(); ++i)
        {
            juce::MemoryInputStream stream (files[i], false);
            Mp3FrameScanner scanner (stream);
            scanner.scanUntil (std::numeric_limits<juce::int64>::max());
            EXPECT_TRUE (scanner.getRuns().empty()) << "file " << i << ": a run at " << scanner.getRuns()[0].start;
        }
    }
} // namespace dsg
