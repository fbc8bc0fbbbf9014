#pragma once

#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dsg
{
    // A stream made of a few bytes of our own followed by a range of another stream. A framework reader
    // is handed a file's audio this way under a header that holds only what was checked, so it never
    // meets the file's other chunks, and it cannot read past the range. A read of the source that
    // failed is reported as the source reports it.
    class SplicedInputStream final : public juce::InputStream,
                                     public platform::ReadFailureReporting
    {
    public:
        // `source` must outlive this stream unless ownSource is called.
        SplicedInputStream (juce::MemoryBlock header, juce::InputStream& source, juce::int64 rangeStart, juce::int64 rangeLength);

        // From now on the source is deleted with this stream.
        void ownSource() noexcept;

        juce::int64 getTotalLength() override;
        bool isExhausted() override;
        int read (void* destBuffer, int maxBytesToRead) override;
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64 newPosition) override;
        juce::String getReadFailure() const override { return platform::readFailureOf (source); }

    private:
        juce::MemoryBlock header;
        juce::InputStream& source;
        std::unique_ptr<juce::InputStream> ownedSource;
        juce::int64 rangeStart = 0, rangeLength = 0, position = 0;

        JUCE_DECLARE_NON_COPYABLE (SplicedInputStream)
    };
} // namespace dsg
