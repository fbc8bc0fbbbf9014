/*
 * Reads a file's type, identity, size and times from the system into one FileStamp, so that two
 * stamps can be compared to see whether a file changed. Both entry points fill it through stampOf,
 * which hides the platform's field names, and both answer a default-constructed stamp when the
 * system call fails.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace dsg::platform
{
    namespace
    {
        constexpr std::int64_t nanosPerSecond = 1000000000;

#if JUCE_WINDOWS
        FileStamp stampOf (const struct _stat64& info)
        {
            FileStamp stamp;
            stamp.isFile = (info.st_mode & _S_IFMT) == _S_IFREG;
            stamp.device = (std::uint64_t) info.st_dev;
            stamp.inode = (std::uint64_t) info.st_ino;
            stamp.size = (std::int64_t) info.st_size;
            // The times are whole seconds on this platform, so two writes within the same second
            // can give the same value.
            stamp.modifiedNanos = (std::int64_t) info.st_mtime * nanosPerSecond;
            stamp.changedNanos = (std::int64_t) info.st_ctime * nanosPerSecond;
            return stamp;
        }
#else
        // Widened to 64 bits before multiplying, so the product does not overflow a narrower
        // time_t; 2 s and 5 ns become 2000000005.
        std::int64_t nanosOf (const struct timespec& time) { return (std::int64_t) time.tv_sec * nanosPerSecond + time.tv_nsec; }

        FileStamp stampOf (const struct stat& info)
        {
            FileStamp stamp;
            stamp.isFile = S_ISREG (info.st_mode);
            stamp.device = (std::uint64_t) info.st_dev;
            stamp.inode = (std::uint64_t) info.st_ino;
            stamp.size = (std::int64_t) info.st_size;
    #if JUCE_MAC || JUCE_IOS
            stamp.modifiedNanos = nanosOf (info.st_mtimespec);
            stamp.changedNanos = nanosOf (info.st_ctimespec);
    #else
            stamp.modifiedNanos = nanosOf (info.st_mtim);
            stamp.changedNanos = nanosOf (info.st_ctim);
    #endif
            return stamp;
        }
#endif
    } // namespace

    FileStamp stampOfFile (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return {};

#if JUCE_WINDOWS
        struct _stat64 info;

        if (_wstat64 (path.toWideCharPointer(), &info) != 0)
            return {};
#else
        struct stat info;

        // stat follows symbolic links, so the stamp describes the file a link leads to.
        if (::stat (path.toRawUTF8(), &info) != 0)
            return {};
#endif
        return stampOf (info);
    }

#if ! JUCE_WINDOWS
    FileStamp stampOfOpenFile (int descriptor)
    {
        struct stat info;
        // fstat describes the file behind the descriptor even after its path was renamed or taken
        // by another file, so comparing this with stampOfFile for the path can reveal a
        // replacement.
        return ::fstat (descriptor, &info) == 0 ? stampOf (info) : FileStamp {};
    }
#endif
} // namespace dsg::platform
