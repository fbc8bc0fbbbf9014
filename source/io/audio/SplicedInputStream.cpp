/*
 * Joins a block of memory and a window of another stream into one seekable stream. A single
 * position runs through both: below the header's size it indexes the block, and from there on it
 * maps to an offset in the source. Seeking changes that position alone; the source moves only in
 * read.
 */
#include "io/audio/SplicedInputStream.h"

#include <algorithm>
#include <cstring>

namespace dsg
{
    SplicedInputStream::SplicedInputStream (juce::MemoryBlock headerToUse, juce::InputStream& sourceToUse, juce::int64 start, juce::int64 length)
        : header (std::move (headerToUse))
        , source (sourceToUse)
        , rangeStart (std::max<juce::int64> (0, start))
        , rangeLength (std::max<juce::int64> (0, length))
    {
    }

    void SplicedInputStream::ownSource() noexcept
    {
        // Call this once at most: a second reset with the same pointer would delete the source
        // still in use.
        ownedSource.reset (&source);
    }

    juce::int64 SplicedInputStream::getTotalLength()
    {
        return (juce::int64) header.getSize() + rangeLength;
    }

    bool SplicedInputStream::isExhausted()
    {
        return position >= getTotalLength();
    }

    bool SplicedInputStream::setPosition (juce::int64 newPosition)
    {
        position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
        return true;
    }

    int SplicedInputStream::read (void* destBuffer, int maxBytesToRead)
    {
        auto* dest = static_cast<char*> (destBuffer);
        const auto headerSize = (juce::int64) header.getSize();
        auto done = 0;

        if (position < headerSize && maxBytesToRead > 0)
        {
            const auto count = (int) std::min<juce::int64> (maxBytesToRead, headerSize - position);
            std::memcpy (dest, static_cast<const char*> (header.getData()) + position, (size_t) count);
            position += count;
            done += count;
        }

        const auto leftInRange = getTotalLength() - position;

        if (done < maxBytesToRead && leftInRange > 0)
        {
            const auto wanted = (int) std::min<juce::int64> (maxBytesToRead - done, leftInRange);

            // The source is placed anew on each read, so others may move it between calls. With a
            // 44-byte header and a range starting at 100, position 50 reads from source byte 106.
            if (source.setPosition (rangeStart + position - headerSize))
            {
                const auto got = source.read (dest + done, wanted);

                // A failed or empty read leaves position where it was, and header bytes already
                // copied still count.
                if (got > 0)
                {
                    position += got;
                    done += got;
                }
            }
        }

        return done;
    }
} // namespace dsg
