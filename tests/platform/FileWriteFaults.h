#pragma once

#include "platform/AtomicFileWrite.h"
#include "platform/ExclusiveFile.h"
#include "platform/FileNames.h"
#include "platform/FolderListing.h"
#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

// Helpers for tests of reads and writes that fail part-way and of writers running at the same time.
namespace dsg::test
{
    // A disk with room for only `bytes` more bytes while it lives: a write past them falls short with
    // "no space left", as on a full disk.
    struct DiskWithRoomFor
    {
        explicit DiskWithRoomFor (juce::int64 bytes) { platform::setWritableBytesForTesting (bytes); }
        ~DiskWithRoomFor() { platform::setWritableBytesForTesting (-1); }

        JUCE_DECLARE_NON_COPYABLE (DiskWithRoomFor)
    };

    // A disk whose reads give only `bytes` more bytes while it lives: a read past them fails with an
    // I/O error, or finds the end as though the file had shrunk (`fault`).
    struct DiskThatFailsReadsAfter
    {
        DiskThatFailsReadsAfter (juce::int64 bytes, platform::ReadFault fault) { platform::setReadableBytesForTesting (bytes, fault); }
        ~DiskThatFailsReadsAfter() { platform::setReadableBytesForTesting (-1, platform::ReadFault::error); }

        JUCE_DECLARE_NON_COPYABLE (DiskThatFailsReadsAfter)
    };

    // A file system whose names take at most `bytes` bytes, as far as Vork asks, while it lives.
    struct NameLimit
    {
        explicit NameLimit (int bytes) { platform::setMaxFileNameBytesForTesting (bytes); }
        ~NameLimit() { platform::setMaxFileNameBytesForTesting (0); }

        JUCE_DECLARE_NON_COPYABLE (NameLimit)
    };

    // What another program may do to a file while Vork reads it.
    enum class FileChange
    {
        appended, // more bytes written at its end
        replaced, // a new version saved under its name by a rename, as audio editors save
        rewritten, // bytes written over its own in place, its size kept
        rewrittenTimeKept // the same, then its old modification time set back (as a sync tool does)
    };

    inline const char* describe (FileChange change)
    {
        switch (change)
        {
            case FileChange::appended: return "appended";
            case FileChange::replaced: return "replaced";
            case FileChange::rewritten: return "rewritten in place";
            case FileChange::rewrittenTimeKept: return "rewritten in place, its time kept";
        }

        return "";
    }

    inline constexpr FileChange allFileChanges[] { FileChange::appended, FileChange::replaced, FileChange::rewritten, FileChange::rewrittenTimeKept };

    // Makes the change; the file's content afterwards is returned (what must not be lost).
    inline juce::MemoryBlock changeFile (const juce::File& file, FileChange change)
    {
        const auto path = file.getFullPathName();
        const juce::MemoryBlock marks (4096, true);
        juce::MemoryBlock content;
        EXPECT_TRUE (file.loadFileAsData (content));

        switch (change)
        {
            case FileChange::appended:
                EXPECT_TRUE (file.appendData (marks.getData(), marks.getSize()));
                break;

            case FileChange::replaced:
            {
                const auto sibling = file.getSiblingFile (".new version");
                EXPECT_TRUE (sibling.replaceWithData (marks.getData(), marks.getSize()));
                EXPECT_TRUE (sibling.moveFileTo (file));
                break;
            }

            case FileChange::rewritten:
            case FileChange::rewrittenTimeKept:
            {
                const auto modified = file.getLastModificationTime();

                // Past the clock tick of the file's own last write, as a rewrite that does not come within
                // milliseconds of it is: within one tick the file system keeps the same times.
                std::this_thread::sleep_for (std::chrono::milliseconds (50));

                const auto fd = ::open (path.toRawUTF8(), O_WRONLY);
                EXPECT_GE (fd, 0);
                EXPECT_EQ (::pwrite (fd, marks.getData(), marks.getSize(), 0), (ssize_t) marks.getSize());
                ::close (fd);

                if (change == FileChange::rewrittenTimeKept)
                {
                    EXPECT_TRUE (file.setLastModificationTime (modified));
                }

                break;
            }
        }

        juce::MemoryBlock after;
        EXPECT_TRUE (file.loadFileAsData (after));
        return after;
    }

    // While it lives, the first read of `file` at `position` or beyond makes `change` first, as another
    // program changing the file while Vork reads it; `contentAfter` then holds what the file holds.
    struct ChangeWhileRead
    {
        ChangeWhileRead (const juce::File& file, juce::int64 position, FileChange change)
        {
            platform::setReadObserverForTesting ([this, file, position, change] (const juce::File& read, juce::int64 at)
                                                 {
                                                     if (! changed && read == file && at >= position)
                                                     {
                                                         changed = true;
                                                         contentAfter = changeFile (file, change);
                                                     } });
        }

        ~ChangeWhileRead() { platform::setReadObserverForTesting ({}); }

        bool changed = false;
        juce::MemoryBlock contentAfter;

        JUCE_DECLARE_NON_COPYABLE (ChangeWhileRead)
    };

    // Every file below the folder, hidden ones (temporary files) included, as paths relative to it (by
    // the bytes of their names, which need not be UTF-8).
    inline juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray names;

        const std::function<void (const juce::File&, const std::string&)> collect = [&names, &collect] (const juce::File& at, const std::string& prefix)
        {
            for (const auto& file : platform::listFolder (at, platform::FolderEntries::files))
                names.add (platform::textOfBytes (prefix + platform::nameBytesOf (file)));

            for (const auto& subfolder : platform::listFolder (at, platform::FolderEntries::folders))
                collect (subfolder, prefix + platform::nameBytesOf (subfolder) + "/");
        };

        collect (folder, {});
        names.sort (false);
        return names;
    }

    // Removes the folder and everything below it, by the bytes of the names: the framework's own
    // removal lists each folder with its listing, whose memory some names that are not UTF-8 overrun.
    // A link is removed, never followed.
    inline void removeFolder (const juce::File& folder)
    {
        for (const auto& file : platform::listFolder (folder, platform::FolderEntries::files))
            ::unlink (file.getFullPathName().toRawUTF8());

        for (const auto& subfolder : platform::listFolder (folder, platform::FolderEntries::folders))
        {
            if (subfolder.isSymbolicLink())
                ::unlink (subfolder.getFullPathName().toRawUTF8());
            else
                removeFolder (subfolder);
        }

        ::rmdir (folder.getFullPathName().toRawUTF8());
    }

    // The name of an environment variable that makes the test `worker` (run in a second process by
    // runTestInSecondProcess) do its work in the folder the variable names.
    inline constexpr const char* workerFolderVariable = "VORK_TEST_WORKER_FOLDER";

    // The worker's folder inside a second process; an empty File in the test runner's own run, where the
    // worker test then does nothing.
    inline juce::File workerFolder()
    {
        const auto* value = std::getenv (workerFolderVariable);
        return value == nullptr ? juce::File() : juce::File (juce::String::fromUTF8 (value));
    }

    // Starts this test binary again, running only the test `worker` (a disabled test, so that a normal
    // run skips it) with workerFolder() naming `folder`. The process runs alongside the caller until
    // finish() is called.
    class SecondProcess
    {
    public:
        SecondProcess (const juce::String& worker, const juce::File& folder)
        {
            ::setenv (workerFolderVariable, folder.getFullPathName().toRawUTF8(), 1);
            started = process.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                         "--gtest_also_run_disabled_tests",
                                                         "--gtest_filter=" + worker },
                                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
            ::unsetenv (workerFolderVariable);
        }

        // True when the process started, ended within the time and passed its test; its output is kept
        // for the failure message.
        bool finish (int timeoutMs = 120000)
        {
            if (! started)
                return false;

            output = process.readAllProcessOutput();
            return process.waitForProcessToFinish (timeoutMs) && process.getExitCode() == 0;
        }

        juce::String output;

    private:
        juce::ChildProcess process;
        bool started = false;
    };
} // namespace dsg::test
