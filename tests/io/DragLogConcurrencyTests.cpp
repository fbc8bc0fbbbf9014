/*
 * Checks that appending to the drag log from two processes, each with two threads, loses, tears or
 * repeats no line. The main test creates the second process, which runs the disabled test in the
 * same application folder, then writes its own lines. After both are done it reads the log back
 * and takes each line apart.
 */
#include <gtest/gtest.h>

#include "io/DragLog.h"
#include "platform/AppFolder.h"
#include "platform/FileWriteFaults.h"

#include <set>
#include <thread>
#include <vector>

namespace dsg
{
    namespace
    {
        constexpr int threadsPerProcess = 2;
        constexpr int linesPerThread = 150;
        const juce::String padding = juce::String::repeatedString ("x", 120); // long lines show torn writes

        // Writes the lines of one process: "<process> <thread> <line> xxx...", from threads at once.
        void writeLines (const juce::String& process)
        {
            std::vector<std::thread> threads;

            for (int t = 0; t < threadsPerProcess; ++t)
                threads.emplace_back ([process, t]
                                      {
                                          // The process name, t and i together make each message
                                          // unique, such as "first 0 149", which the duplicate
                                          // check relies on.
                                          for (int i = 0; i < linesPerThread; ++i)
                                              appendLogLine (serviceLogTag, process + " " + juce::String (t) + " " + juce::String (i) + " " + padding); });

            for (auto& thread : threads)
                thread.join();
        }
    } // namespace

    // Run by DragLogConcurrency.TwoProcessesWithTwoThreadsEachKeepEveryLineWhole in a second process.
    TEST (DragLogConcurrency, DISABLED_SecondProcessWriter)
    {
        const auto folder = test::workerFolder();

        if (folder == juce::File())
            GTEST_SKIP() << "runs only as the second process";

        // Must come before the first append, as the log's path is taken from the application
        // folder.
        platform::setAppFolderOverride (folder);
        writeLines ("second");
    }

    TEST (DragLogConcurrency, TwoProcessesWithTwoThreadsEachKeepEveryLineWhole)
    {
        const auto folder = platform::getAppFolder();
        test::SecondProcess second ("DragLogConcurrency.DISABLED_SecondProcessWriter", folder);
        writeLines ("first");
        ASSERT_TRUE (second.finish()) << second.output;

        juce::StringArray lines;
        lines.addLines (dragLogPath().loadFileAsString());
        lines.removeEmptyStrings();

        std::set<juce::String> seen;

        for (const auto& line : lines)
        {
            // For "<millis><tag>first 0 12 xxx..." the message starts at "first", and cutting it
            // at its last space leaves the key "first 0 12".
            const auto message = line.fromFirstOccurrenceOf (serviceLogTag, false, false);
            EXPECT_TRUE (line.upToFirstOccurrenceOf (serviceLogTag, false, false).containsOnly ("0123456789")) << line;
            EXPECT_TRUE (message.endsWith (" " + padding)) << line;
            EXPECT_TRUE (seen.insert (message.upToLastOccurrenceOf (" ", false, false)).second) << "twice: " << line;
        }

        EXPECT_EQ (lines.size(), 2 * threadsPerProcess * linesPerThread);
        // 2 processes x 2 threads x 150 lines make 600.
        EXPECT_EQ (seen.size(), (size_t) (2 * threadsPerProcess * linesPerThread));
    }
} // namespace dsg
