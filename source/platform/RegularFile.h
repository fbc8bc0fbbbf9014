#pragma once

#include "platform/FileStamp.h"

#include <juce_core/juce_core.h>

#include <functional>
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
        FileStamp stamp; // the file as it was opened: a path that names it still shows the same stamp while nothing wrote to it
    };

    // Opens the file when the path names a regular file (through symbolic links) of at most maxBytes.
    // The kind is checked on the opened handle, and opening never waits (a FIFO without a writer is
    // refused at once), so a path swapped between a check and the open cannot slip through. A read of
    // its stream that fails ends the stream there, as the end of the file would, so that a decoder
    // waiting for the end finishes; readFailureOf tells the two apart.
    OpenedRegularFile openRegularFile (const juce::File& file, juce::int64 maxBytes);

    // A stream that can tell a read that failed (an I/O error: a bad block, a share that went away)
    // from the end of its data: the streams of openRegularFile, and streams that read through another
    // one and pass its answer on.
    class ReadFailureReporting
    {
    public:
        virtual ~ReadFailureReporting() = default;

        // Empty until a read fails; then what the system said of the first failure.
        virtual juce::String getReadFailure() const = 0;
    };

    // What the stream reports (see ReadFailureReporting); empty for a stream that reports nothing.
    juce::String readFailureOf (const juce::InputStream& stream);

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

    // For tests: called before each read of a file opened here with the file's path and the position
    // the read starts at, so that a test can change the file while it is being read; an empty
    // function removes it. Set it while no file is being read. [any thread]
    void setReadObserverForTesting (std::function<void (const juce::File& file, juce::int64 position)> observer);
} // namespace dsg::platform
