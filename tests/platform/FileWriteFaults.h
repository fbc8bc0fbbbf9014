#pragma once

#include "platform/AtomicFileWrite.h"
#include "platform/RegularFile.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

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

    // Every file below the folder, hidden ones (temporary files) included, as paths relative to it.
    inline juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getRelativePathFrom (folder));

        names.sort (false);
        return names;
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
