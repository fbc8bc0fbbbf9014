#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace dsg::platform
{
    // What one look at a path tells: whether it is a regular file, its size and its modification time
    // (in nanoseconds since 1970, as fine as the file system keeps it).
    struct FileStamp
    {
        bool isFile = false;
        std::int64_t size = 0;
        std::int64_t modifiedNanos = 0;

        bool operator== (const FileStamp& other) const noexcept
        {
            return isFile == other.isFile && size == other.size && modifiedNanos == other.modifiedNanos;
        }
    };

    // One system call; symbolic links are followed, as for reading the file.
    FileStamp stampOfFile (const juce::File& file);
} // namespace dsg::platform
