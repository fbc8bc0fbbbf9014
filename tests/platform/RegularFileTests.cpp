#include <gtest/gtest.h>

#include "platform/FileWriteFaults.h"
#include "platform/RegularFile.h"

#include <unistd.h>

// The stream a user file is read through, when the file changes under it.
namespace dsg
{
    TEST (RegularFile, AFileThatShrinksAfterOpeningEndsWhereItsDataEnds)
    {
        const auto file = juce::File::createTempFile ("shrinks");
        juce::MemoryBlock bytes (10000, true);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        auto opened = platform::openRegularFile (file, 1 << 20);
        ASSERT_EQ (opened.status, platform::RegularFileStatus::ok);
        auto& stream = *opened.stream;

        char buffer[8000];
        ASSERT_EQ (stream.read (buffer, 1000), 1000);
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 4000), 0);

        // The stream still counts the size it was opened with until a read finds the end; from then
        // on it is exhausted there, so a reader waiting for the end gets it.
        EXPECT_FALSE (stream.isExhausted());
        EXPECT_EQ (stream.read (buffer, 8000), 3000);
        EXPECT_EQ (stream.read (buffer, 8000), 0);
        EXPECT_TRUE (stream.isExhausted());
        EXPECT_EQ (stream.getTotalLength(), 4000);
        EXPECT_EQ (stream.getPosition(), 4000);

        // Growing again does not take it past that end.
        ASSERT_TRUE (file.appendData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (stream.read (buffer, 8000), 0);
        EXPECT_TRUE (stream.setPosition (0));
        EXPECT_EQ (stream.read (buffer, 8000), 4000);

        opened.stream.reset();
        file.deleteFile();
    }

    TEST (RegularFile, AReadThatFailsEndsTheStreamWhereItFailed)
    {
        const auto file = juce::File::createTempFile ("fails");
        juce::MemoryBlock bytes (10000, true);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        for (const auto fault : { platform::ReadFault::error, platform::ReadFault::end })
        {
            auto opened = platform::openRegularFile (file, 1 << 20);
            ASSERT_EQ (opened.status, platform::RegularFileStatus::ok);
            const test::DiskThatFailsReadsAfter disk (3000, fault);

            // A reader that waits for the end gets it where the reads stopped; one that counts the
            // bytes sees fewer than the file held.
            char buffer[8000];
            EXPECT_EQ (opened.stream->read (buffer, 8000), 3000);
            EXPECT_EQ (opened.stream->read (buffer, 8000), 0);
            EXPECT_TRUE (opened.stream->isExhausted());
            EXPECT_EQ (opened.size, 10000);

            // Only a failed read is kept as one: the end of a file that shrank is no failure.
            EXPECT_EQ (platform::readFailureOf (*opened.stream), fault == platform::ReadFault::error ? "Input/output error" : "");

            juce::MemoryBlock whole;
            EXPECT_EQ (platform::readRegularFile (file, 1 << 20, whole), platform::RegularFileStatus::unreadable);
        }

        file.deleteFile();
    }
} // namespace dsg
