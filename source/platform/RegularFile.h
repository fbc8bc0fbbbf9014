#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Opening user files for reading. A path can name anything: a FIFO that blocks the reader until some
// writer appears, a device that never ends, a folder, a link to itself. Readers of user files open
// them through here, so that only regular files are read, and never more of them than a limit.
namespace dsg::platform
{
    enum class RegularFileStatus
    {
        ok,
        missing, // no such path (or a link that leads nowhere, or to itself)
        notRegular, // a folder, FIFO, device or socket
        tooLarge, // a regular file larger than the limit
        unreadable // no permission, or the read failed
    };

    struct OpenedRegularFile
    {
        RegularFileStatus status = RegularFileStatus::missing;
        std::unique_ptr<juce::InputStream> stream; // set when status is ok
        juce::int64 size = 0; // bytes of the file, as it was opened
    };

    // Opens the file when the path names a regular file (through symbolic links) of at most maxBytes.
    // The kind is checked on the opened handle, and opening never waits (a FIFO without a writer is
    // refused at once), so a path swapped between a check and the open cannot slip through.
    OpenedRegularFile openRegularFile (const juce::File& file, juce::int64 maxBytes);

    // Reads a whole regular file of at most maxBytes into `data` (emptied first).
    RegularFileStatus readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    enum class ReadFault
    {
        error, // the read fails with an I/O error, as on a bad block or a share that timed out
        end // the read finds the end, as when the file shrank after it was opened
    };

    // For tests: the bytes that reads of files opened here may still get, as a failing disk gives them;
    // a read past them meets `fault`. A negative value lifts the limit. [any thread]
    void setReadableBytesForTesting (juce::int64 bytes, ReadFault fault);
} // namespace dsg::platform
