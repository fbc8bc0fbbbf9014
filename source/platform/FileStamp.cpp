#include "platform/FileStamp.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace dsg::platform
{
    FileStamp stampOfFile (const juce::File& file)
    {
        FileStamp stamp;
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return stamp;

        constexpr std::int64_t nanosPerSecond = 1000000000;

#if JUCE_WINDOWS
        struct _stat64 info;

        if (_wstat64 (path.toWideCharPointer(), &info) != 0)
            return stamp;

        stamp.isFile = (info.st_mode & _S_IFMT) == _S_IFREG;
        stamp.modifiedNanos = (std::int64_t) info.st_mtime * nanosPerSecond;
#else
        struct stat info;

        if (::stat (path.toRawUTF8(), &info) != 0)
            return stamp;

        stamp.isFile = S_ISREG (info.st_mode);
    #if JUCE_MAC || JUCE_IOS
        stamp.modifiedNanos = (std::int64_t) info.st_mtimespec.tv_sec * nanosPerSecond + info.st_mtimespec.tv_nsec;
    #else
        stamp.modifiedNanos = (std::int64_t) info.st_mtim.tv_sec * nanosPerSecond + info.st_mtim.tv_nsec;
    #endif
#endif
        stamp.size = (std::int64_t) info.st_size;
        return stamp;
    }
} // namespace dsg::platform
