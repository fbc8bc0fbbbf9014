#include "platform/RegularFile.h"

#include "platform/ByteAllowance.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if ! JUCE_WINDOWS
    #include <unistd.h>
#endif

namespace dsg::platform
{
    namespace
    {
        ByteAllowance readableBytes; // what reads may still get, when a test makes the disk fail
        std::atomic<ReadFault> readFault { ReadFault::error };

        // Set by tests only, while no file is read.
        std::function<void (const juce::File&, juce::int64)> readObserver;
        std::atomic<bool> hasReadObserver { false };
    } // namespace

#if ! JUCE_WINDOWS
    namespace
    {
        // One read(), short of the bytes a test still allows.
        ssize_t readSome (int descriptor, char* destination, size_t wanted)
        {
            const auto allowed = readableBytes.take (wanted);

            if (allowed == 0)
            {
                if (readFault.load() == ReadFault::end)
                    return 0;

                errno = EIO;
                return -1;
            }

            const auto got = ::read (descriptor, destination, allowed);
            readableBytes.giveBack (allowed - (got > 0 ? (size_t) got : 0));
            return got;
        }

        // A read-only stream over an open file descriptor, which it closes. Its length is the file's size
        // at opening, lowered to where a read found the end when the file shrank meanwhile.
        class DescriptorInputStream final : public juce::InputStream,
                                            public ReadFailureReporting
        {
        public:
            DescriptorInputStream (const juce::File& fileToRead, int descriptorToUse, juce::int64 sizeInBytes)
                : file (fileToRead)
                , descriptor (descriptorToUse)
                , size (sizeInBytes)
            {
            }

            ~DescriptorInputStream() override { ::close (descriptor); }

            juce::int64 getTotalLength() override { return size; }
            bool isExhausted() override { return position >= size; }
            juce::int64 getPosition() override { return position; }
            juce::String getReadFailure() const override { return failure; }

            bool setPosition (juce::int64 newPosition) override
            {
                newPosition = juce::jlimit<juce::int64> (0, size, newPosition);

                if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
                    return false;

                position = newPosition;
                return true;
            }

            // Reads no further than the size the file had when it was opened: a file that grows
            // meanwhile cannot make a reader read past its limit. A file that shrank, and one whose read
            // fails, ends where the read stopped, so that the stream reports itself exhausted there: a
            // decoder that waits for the end instead of an empty read would otherwise never finish. A
            // failed read is kept (getReadFailure), and a copy also tells it from a whole file by the
            // count of bytes it got.
            int read (void* destBuffer, int maxBytesToRead) override
            {
                const auto wanted = (size_t) juce::jlimit<juce::int64> (0, size - position, maxBytesToRead);
                size_t done = 0;

                if (wanted > 0 && hasReadObserver.load())
                    readObserver (file, position);

                while (done < wanted)
                {
                    const auto got = readSome (descriptor, static_cast<char*> (destBuffer) + done, wanted - done);

                    if (got < 0 && errno == EINTR)
                        continue;

                    if (got <= 0)
                    {
                        if (got < 0 && failure.isEmpty())
                            failure = std::strerror (errno);

                        size = position + (juce::int64) done;
                        break;
                    }

                    done += (size_t) got;
                }

                position += (juce::int64) done;
                return (int) done;
            }

        private:
            const juce::File file;
            const int descriptor;
            juce::int64 size;
            juce::int64 position = 0;
            juce::String failure;

            JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
        };
    } // namespace
#endif

    OpenedRegularFile openRegularFile (const juce::File& file, juce::int64 maxBytes)
    {
        OpenedRegularFile opened;
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return opened;

#if JUCE_WINDOWS
        // Paths of the Windows file system name files or folders; pipes and devices live elsewhere.
        if (! file.exists())
            return opened;

        if (! file.existsAsFile())
        {
            opened.status = RegularFileStatus::notRegular;
            return opened;
        }

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
        {
            opened.status = RegularFileStatus::unreadable;
            return opened;
        }

        opened.size = stream->getTotalLength();
        opened.stamp = stampOfFile (file);
        if (opened.size > maxBytes)
        {
            opened.status = RegularFileStatus::tooLarge;
            return opened;
        }

        opened.stream = std::move (stream);
#else
        // Non-blocking, so that a FIFO without a writer does not hold the open; the kind is then
        // checked on the descriptor itself.
        const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

        if (descriptor < 0)
        {
            opened.status = errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? RegularFileStatus::missing
                                                                                  : RegularFileStatus::unreadable;
            return opened;
        }

        opened.stamp = stampOfOpenFile (descriptor);

        if (! opened.stamp.isFile)
        {
            ::close (descriptor);
            opened.status = RegularFileStatus::notRegular;
            return opened;
        }

        opened.size = opened.stamp.size;
        if (opened.size > maxBytes)
        {
            ::close (descriptor);
            opened.status = RegularFileStatus::tooLarge;
            return opened;
        }

        // Regular files ignore the flag; cleared all the same so that reads behave as usual.
        ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
        opened.stream = std::make_unique<DescriptorInputStream> (file, descriptor, opened.size);
#endif
        opened.status = RegularFileStatus::ok;
        return opened;
    }

    juce::String readFailureOf (const juce::InputStream& stream)
    {
        if (const auto* reporting = dynamic_cast<const ReadFailureReporting*> (&stream))
            return reporting->getReadFailure();

#if JUCE_WINDOWS
        // The framework's file stream keeps the error of a read that failed as its status.
        if (const auto* fileStream = dynamic_cast<const juce::FileInputStream*> (&stream); fileStream != nullptr && fileStream->getStatus().failed())
            return fileStream->getStatus().getErrorMessage();
#endif
        return {};
    }

    void setReadableBytesForTesting (juce::int64 bytes, ReadFault fault)
    {
        readFault.store (fault);
        readableBytes.set (bytes);
    }

    void setReadObserverForTesting (std::function<void (const juce::File&, juce::int64)> observer)
    {
        hasReadObserver.store (false);
        readObserver = std::move (observer);
        hasReadObserver.store (readObserver != nullptr);
    }

    RegularFileStatus readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();
        auto opened = openRegularFile (file, maxBytes);

        if (opened.status != RegularFileStatus::ok)
            return opened.status;

        try
        {
            if (opened.stream->readIntoMemoryBlock (data, (ssize_t) opened.size) != (size_t) opened.size)
                return RegularFileStatus::unreadable;
        }
        catch (const std::bad_alloc&)
        {
            data.reset();
            return RegularFileStatus::unreadable;
        }

        return RegularFileStatus::ok;
    }
} // namespace dsg::platform
