#include "platform/AtomicFileWrite.h"

#include "platform/ByteAllowance.h"
#include "platform/FileNames.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>

#if JUCE_WINDOWS
    #include <direct.h>
    #include <io.h>
#else
    #include <sys/syscall.h>
    #include <unistd.h>
#endif

namespace dsg::platform
{
    namespace
    {
        constexpr int temporaryNameAttempts = 16; // fresh random names before giving up on a folder
        constexpr size_t copyChunkBytes = 65536;

        ByteAllowance writableBytes; // what writes may still put on the disk, when a test limits it

#if JUCE_WINDOWS
        int openFile (const juce::File& file, int flags) { return ::_wopen (file.getFullPathName().toWideCharPointer(), flags | _O_BINARY, _S_IREAD | _S_IWRITE); }
        int writeSome (int fd, const char* data, size_t size) { return ::_write (fd, data, (unsigned int) std::min<size_t> (size, 1u << 30)); }
        int syncFile (int fd) { return ::_commit (fd); }
        int closeFile (int fd) { return ::_close (fd); }
        int removeFile (const juce::File& file) { return ::_wunlink (file.getFullPathName().toWideCharPointer()); }
        constexpr int createNewFlags = _O_WRONLY | _O_CREAT | _O_EXCL;
        constexpr int appendFlags = _O_WRONLY | _O_CREAT | _O_APPEND;
#else
        const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

        int openFile (const juce::File& file, int flags) { return ::open (pathOf (file), flags | O_CLOEXEC | O_NOCTTY, 0644); }
        ssize_t writeSome (int fd, const char* data, size_t size) { return ::write (fd, data, size); }
        int syncFile (int fd) { return ::fsync (fd); }
        int closeFile (int fd) { return ::close (fd); }
        int removeFile (const juce::File& file) { return ::unlink (pathOf (file)); }
        // Non-blocking, so that a FIFO in a file's place cannot hold the open.
        constexpr int createNewFlags = O_WRONLY | O_CREAT | O_EXCL;
        constexpr int appendFlags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK;
#endif

        // Every byte, through short writes and interrupted ones; false at the first write that fails.
        bool writeAll (int fd, const void* data, size_t size)
        {
            auto* p = static_cast<const char*> (data);

            while (size > 0)
            {
                const auto allowed = writableBytes.take (size);

                if (allowed == 0)
                {
                    errno = ENOSPC;
                    return false;
                }

                const auto written = writeSome (fd, p, allowed);

                if (written < 0 && errno == EINTR)
                {
                    writableBytes.giveBack (allowed);
                    continue;
                }

                if (written <= 0)
                {
                    writableBytes.giveBack (allowed);
                    return false;
                }

                writableBytes.giveBack (allowed - (size_t) written);
                p += written;
                size -= (size_t) written;
            }

            return true;
        }

#if JUCE_WINDOWS
        bool isHeldName (const juce::File& file) { return file.exists() || file.isSymbolicLink(); }
#endif

        // "." + the first characters of the target's name + "." + random hexadecimal digits + ".tmp":
        // hidden, easy to trace back to its target, and never longer than the folder's file system takes.
        // The part of the target's name gives way first, then digits, so the hidden name fits wherever
        // the target's name does.
        juce::String temporaryNameFor (const juce::File& target, int maxNameBytes)
        {
            constexpr size_t maxNameCharacters = 32, maxRandomDigits = 12;
            constexpr size_t fixedBytes = 5; // the leading dot and ".tmp"

            const auto room = (size_t) std::max (maxNameBytes, 0);
            const auto digits = juce::jlimit (size_t { 1 }, maxRandomDigits, room > fixedBytes ? room - fixedBytes : 1);
            const auto random = bytesOf (juce::Uuid().toString().substring (0, (int) digits));

            const auto name = nameBytesOf (target);
            const auto nameRoom = room > fixedBytes + digits + 1 ? room - fixedBytes - digits - 1 : 0; // 1: the dot after it
            const auto part = leadingCharacters (firstCharacters (name, maxNameCharacters), nameRoom);

            return textOfBytes ("." + std::string (part) + (part.empty() ? "" : ".") + random + ".tmp");
        }
    } // namespace

    AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile)
        : target (targetFile)
    {
        if (target.getFullPathName().isEmpty())
            return;

        const auto folder = target.getParentDirectory();
        const auto maxNameBytes = maxFileNameBytes (folder);

        for (int attempt = 0; attempt < temporaryNameAttempts && descriptor < 0; ++attempt)
        {
            temporary = folder.getChildFile (temporaryNameFor (target, maxNameBytes));
            descriptor = openFile (temporary, createNewFlags);

            if (descriptor < 0 && errno != EEXIST)
                break;
        }

        if (descriptor < 0)
            temporary = juce::File();
    }

    AtomicFileWriter::~AtomicFileWriter()
    {
        discard();
    }

    bool AtomicFileWriter::write (const void* data, size_t size)
    {
        if (! isOk() || closed)
            return false;

        if (! writeAll (descriptor, data, size))
            failed = true;

        return ! failed;
    }

    bool AtomicFileWriter::writeFrom (juce::InputStream& source, juce::int64 numBytes)
    {
        juce::HeapBlock<char> chunk (copyChunkBytes);

        for (auto left = numBytes; isOk() && left > 0;)
        {
            const auto wanted = (int) std::min<juce::int64> (left, (juce::int64) copyChunkBytes);
            const auto got = source.read (chunk.get(), wanted);

            // A read that fails and a stream that ends early both leave the copy short: neither may
            // pass for the whole file.
            if (got <= 0 || got > wanted)
                failed = true;
            else if (write (chunk.get(), (size_t) got))
                left -= got;
        }

        return isOk();
    }

    bool AtomicFileWriter::finishWriting()
    {
        if (closed)
            return ! failed;

        if (! isOk())
            return false;

        if (syncFile (descriptor) != 0)
            failed = true;

        if (closeFile (descriptor) != 0)
            failed = true;

        descriptor = -1;
        closed = true;
        return ! failed;
    }

    bool AtomicFileWriter::replaceTarget()
    {
        if (! finishWriting())
            return false;

#if JUCE_WINDOWS
        placed = temporary.replaceFileIn (target);
#else
        placed = ::rename (pathOf (temporary), pathOf (target)) == 0;
#endif
        return placed;
    }

    ExclusiveCreateResult AtomicFileWriter::publishAsNewFile (const juce::File& newFile)
    {
        if (! finishWriting() || newFile.getFullPathName().isEmpty())
            return ExclusiveCreateResult::failed;

#if JUCE_WINDOWS
        // The system's rename never replaces an existing file.
        if (::_wrename (temporary.getFullPathName().toWideCharPointer(), newFile.getFullPathName().toWideCharPointer()) == 0)
        {
            placed = true;
            return ExclusiveCreateResult::created;
        }

        return isHeldName (newFile) ? ExclusiveCreateResult::alreadyExists : ExclusiveCreateResult::failed;
#else
        // A hard link gives the written file its name only when the name is free, in one step.
        if (::link (pathOf (temporary), pathOf (newFile)) == 0)
        {
            placed = true;
            ::unlink (pathOf (temporary));
            return ExclusiveCreateResult::created;
        }

        if (errno == EEXIST)
            return ExclusiveCreateResult::alreadyExists;

        // A file system without hard links: take the name with an empty file, then rename over it.
        const auto claimed = createFileExclusively (newFile);

        if (claimed != ExclusiveCreateResult::created)
            return claimed;

        if (::rename (pathOf (temporary), pathOf (newFile)) != 0)
        {
            ::unlink (pathOf (newFile));
            return ExclusiveCreateResult::failed;
        }

        placed = true;
        return ExclusiveCreateResult::created;
#endif
    }

    void AtomicFileWriter::discard()
    {
        if (descriptor >= 0)
            closeFile (descriptor);

        descriptor = -1;

        if (! placed && temporary != juce::File())
            removeFile (temporary);
    }

    juce::File copyFileToFreeName (const juce::File& source, int maxAttempts, const std::function<juce::File (int)>& nameFor)
    {
        constexpr auto noSizeLimit = std::numeric_limits<juce::int64>::max();
        const auto firstName = nameFor (1);

        if (firstName == juce::File())
            return {};

        auto opened = openRegularFile (source, noSizeLimit);
        AtomicFileWriter writer (firstName);

        // Exactly the bytes the file held when it was opened, or no copy.
        if (opened.status != RegularFileStatus::ok || ! writer.writeFrom (*opened.stream, opened.size))
            return {};

        // Nothing wrote to the file while it was read, and its path still names it: a file rewritten in
        // place meanwhile would leave a copy of bytes it never held at once, and another file saved
        // under its name (as editors save, by renaming) is not the file that was copied.
        if (stampOfFile (source) != opened.stamp)
            return {};

        return takeFirstFreeName (maxAttempts, nameFor, [&writer] (const juce::File& target)
                                  { return writer.publishAsNewFile (target); });
    }

    bool replaceFileWithData (const juce::File& target, const void* data, size_t size)
    {
        AtomicFileWriter writer (target);
        return writer.write (data, size) && writer.replaceTarget();
    }

    bool replaceFileWithText (const juce::File& target, const juce::String& text)
    {
        return replaceFileWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    bool appendToFile (const juce::File& file, const void* data, size_t size)
    {
        if (file.getFullPathName().isEmpty())
            return false;

        const auto fd = openFile (file, appendFlags);

        if (fd < 0)
            return false;

#if ! JUCE_WINDOWS
        struct stat info;

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            closeFile (fd);
            return false;
        }
#endif

        const auto ok = writeAll (fd, data, size);
        return closeFile (fd) == 0 && ok;
    }

    ExclusiveCreateResult moveFolderToFreeName (const juce::File& from, const juce::File& to)
    {
        if (from.getFullPathName().isEmpty() || to.getFullPathName().isEmpty())
            return ExclusiveCreateResult::failed;

#if JUCE_WINDOWS
        if (::_wrename (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer()) == 0)
            return ExclusiveCreateResult::created;

        return isHeldName (to) ? ExclusiveCreateResult::alreadyExists : ExclusiveCreateResult::failed;
#else
    #if defined(__linux__) && defined(SYS_renameat2)
        constexpr unsigned int renameNoReplace = 1; // RENAME_NOREPLACE

        if (::syscall (SYS_renameat2, AT_FDCWD, pathOf (from), AT_FDCWD, pathOf (to), renameNoReplace) == 0)
            return ExclusiveCreateResult::created;

        if (errno == EEXIST)
            return ExclusiveCreateResult::alreadyExists;

        if (errno != EINVAL && errno != ENOSYS)
            return ExclusiveCreateResult::failed;
    #endif
        // Take the name with an empty folder, then rename over it (a rename may replace an empty folder).
        if (::mkdir (pathOf (to), 0755) != 0)
            return errno == EEXIST ? ExclusiveCreateResult::alreadyExists : ExclusiveCreateResult::failed;

        if (::rename (pathOf (from), pathOf (to)) != 0)
        {
            ::rmdir (pathOf (to));
            return ExclusiveCreateResult::failed;
        }

        return ExclusiveCreateResult::created;
#endif
    }

    bool createFolderTolerantly (const juce::File& folder)
    {
        if (folder.getFullPathName().isEmpty())
            return false;

        if (folder.isDirectory())
            return true;

        const auto parent = folder.getParentDirectory();

        if (parent == folder || ! createFolderTolerantly (parent))
            return false;

#if JUCE_WINDOWS
        const auto made = ::_wmkdir (folder.getFullPathName().toWideCharPointer()) == 0;
#else
        const auto made = ::mkdir (pathOf (folder), 0755) == 0;
#endif
        // Someone else may have made it meanwhile: what counts is that it is a folder now.
        return made || folder.isDirectory();
    }

    void setWritableBytesForTesting (juce::int64 bytes)
    {
        writableBytes.set (bytes);
    }
} // namespace dsg::platform
