#include <gtest/gtest.h>

#include "SilentMp3Frames.h"
#include "io/audio/Mp3FrameScan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

// What the frame search reads of frames followed by a gigabyte of zeros: its limits, not the zeros.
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
} // namespace dsg
