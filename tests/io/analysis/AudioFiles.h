#pragma once

#include "SyntheticLoops.h"

#include <gtest/gtest.h>

// Audio files for the analysis tests, written at test time: WAV through JUCE, the other formats
// transcoded from it with the Debian command-line encoders (sox, flac, vorbis-tools, lame; see
// scripts/install-deps.sh).
namespace dsg::test::loops
{
    // A folder that is removed with the object.
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("vork-analysis");
    };

    // Runs an encoder and waits for it; false (with the reason) when it is missing or fails.
    inline ::testing::AssertionResult runEncoder (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command, 0))
            return ::testing::AssertionFailure() << command[0] << " is not installed (scripts/install-deps.sh installs it)";

        if (! process.waitForProcessToFinish (60000))
        {
            process.kill();
            return ::testing::AssertionFailure() << command.joinIntoString (" ") << " did not finish";
        }

        if (process.getExitCode() != 0)
            return ::testing::AssertionFailure() << command.joinIntoString (" ") << " failed with " << (int) process.getExitCode();

        return ::testing::AssertionSuccess();
    }

    // Writes the loop as `name` in the format named by its extension ("wav", "aiff", "flac", "ogg" or
    // "mp3") and returns the file.
    inline juce::File writeLoopAs (const Loop& loop, const juce::File& folder, const juce::String& name, const juce::String& format)
    {
        const auto wav = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (writeWav (loop, wav));

        if (format == "wav")
            return wav;

        const auto out = folder.getChildFile (name + "." + format);
        const auto in = wav.getFullPathName();
        const auto target = out.getFullPathName();

        juce::StringArray command;

        if (format == "aiff")
            command = { "sox", in, target };
        else if (format == "flac")
            command = { "flac", "--silent", "--force", "-o", target, in };
        else if (format == "ogg")
            command = { "oggenc", "--quiet", "-q", "6", "-o", target, in };
        else if (format == "mp3")
            command = { "lame", "--quiet", "-b", "192", in, target };

        EXPECT_TRUE (runEncoder (command));
        return out;
    }
} // namespace dsg::test::loops
