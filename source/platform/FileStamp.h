#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace dsg::platform
{
    // What one look at a path tells: whether it is a regular file, which file it is (its device and
    // inode), its size, its modification time and its status change time (in nanoseconds since 1970,
    // as fine as the file system keeps them). A write changes the two times; the change time cannot be
    // set back by any program, so a file rewritten in place and given its old modification time still
    // shows that it changed.
    struct FileStamp
    {
        bool isFile = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanos = 0;
        std::int64_t changedNanos = 0;

        bool operator== (const FileStamp& other) const noexcept
        {
            return isFile == other.isFile && isSameFileAs (other) && size == other.size && modifiedNanos == other.modifiedNanos
                   && changedNanos == other.changedNanos;
        }

        bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }

        // The same file on the disk (not a copy, nor another file given its name), whatever was written to it.
        bool isSameFileAs (const FileStamp& other) const noexcept { return device == other.device && inode == other.inode; }
    };

    // One system call; symbolic links are followed, as for reading the file.
    FileStamp stampOfFile (const juce::File& file);

#if ! JUCE_WINDOWS
    // The same for an open file.
    FileStamp stampOfOpenFile (int descriptor);
#endif
} // namespace dsg::platform
