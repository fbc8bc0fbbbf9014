#include <gtest/gtest.h>

#include "TestText.h"
#include "platform/AppFolder.h"
#include "platform/Environment.h"
#include "platform/ExclusiveFile.h"

TEST (PlatformAppFolder, SubfoldersAreCreatedOnDemandInsideTheOverride)
{
    const auto root = dsg::platform::getAppFolder();
    ASSERT_TRUE (root.isDirectory()); // the test runner points it at a temporary folder

    const auto logs = dsg::platform::getAppSubfolder (dsg::platform::logsFolderName, false);
    EXPECT_EQ (logs, root.getChildFile ("Logs"));
    EXPECT_FALSE (logs.exists());

    const auto samples = dsg::platform::getAppSubfolder (dsg::platform::samplesFolderName, true);
    EXPECT_TRUE (samples.isDirectory());
    EXPECT_TRUE (samples.isAChildOf (root));
}

TEST (PlatformAppFolder, NoApplicationFolderGivesNoSubfolder)
{
    const auto saved = dsg::platform::getAppFolder();
    dsg::platform::setAppFolderOverride (juce::File());

    EXPECT_EQ (dsg::platform::getAppSubfolder ("TempMidi", true), juce::File());

    dsg::platform::setAppFolderOverride (saved);
}

TEST (PlatformEnvironment, OverridesAnswerBeforeTheProcessEnvironment)
{
    dsg::platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", juce::String ("3"));
    EXPECT_EQ (dsg::platform::getEnvironmentVariable ("Vork_STYLELAB_TOP_N"), juce::String ("3"));

    dsg::platform::setEnvironmentOverride ("Vork_STYLELAB_TOP_N", std::nullopt);
    EXPECT_FALSE (dsg::platform::getEnvironmentVariable ("Vork_STYLELAB_TOP_N").has_value());

    dsg::platform::clearEnvironmentOverrides();
    EXPECT_TRUE (dsg::platform::getEnvironmentVariable ("PATH").has_value());
}

// The numbered names follow the framework's own sequence, whichever way a stem ends.
TEST (PlatformFileNames, NumberedNamesFollowTheFrameworksSequence)
{
    const auto folder = dsg::platform::getAppFolder().getChildFile ("names");

    for (const auto* stem : { "kick", "kick1", "Kick (3)", "Kick ()", "Kick (x)", "a)" })
    {
        for (const auto brackets : { false, true })
        {
            folder.deleteRecursively();
            folder.createDirectory();

            for (int attempt = 1; attempt <= 4; ++attempt)
            {
                const auto name = dsg::platform::numberedFileName (stem, ".wav", attempt, brackets, 255);
                EXPECT_EQ (name, folder.getNonexistentChildFile (stem, ".wav", brackets).getFileName()) << stem << " " << attempt;
                folder.getChildFile (name).create();
            }
        }
    }

    // A bracketed number too long to count on is kept as it is.
    EXPECT_EQ (dsg::platform::numberedFileName ("x (12345678901)", ".wav", 2, false, 255), "x (12345678901)(2).wav");
}

// A numbered name too long for the file system has its stem shortened, in whole characters, and keeps
// its number and extension.
TEST (PlatformFileNames, NumberedNamesAtTheLimitShortenTheStemInWholeCharacters)
{
    const auto repeated = [] (const juce::String& text, int times) { return juce::String::repeatedString (text, times); };
    const auto e = dsg::test::utf8 ("\xc3\xa9"); // two bytes
    const auto drum = dsg::test::utf8 ("\xf0\x9f\xa5\x81"); // four bytes
    const auto longStem = repeated (e, 125) + "a"; // 255 bytes with ".wav"

    struct Case
    {
        juce::String stem, extension;
        int attempt;
        bool brackets;
        int limit;
        juce::String expected;
    };

    const Case cases[] = {
        { longStem, ".wav", 1, false, 255, longStem + ".wav" },
        { longStem, ".wav", 2, false, 255, repeated (e, 125) + "2.wav" },
        { longStem, ".wav", 12, false, 255, repeated (e, 124) + "12.wav" }, // 254 bytes: no half character
        { longStem, ".wav", 2, true, 255, repeated (e, 124) + "(2).wav" },
        { "a" + repeated (e, 125), ".wav", 2, false, 255, "a" + repeated (e, 124) + "2.wav" },
        { repeated (drum, 63), ".wav", 1, false, 255, repeated (drum, 62) + ".wav" },
        { repeated ("x", 249) + "9yyyy", ".wav", 2, false, 255, repeated ("x", 249) + "_2.wav" }, // the cut ends in a digit
        { "Kick Drum Long", ".wav", 3, false, 16, "Kick Drum L3.wav" },
        { "Kick (7)", ".wav", 2, false, 8, "K(8).wav" },
        { "kick", "." + repeated ("w", 300), 2, false, 255, "kick2." + repeated ("w", 300) }, // no stem would be left
    };

    for (const auto& c : cases)
        EXPECT_EQ (dsg::platform::numberedFileName (c.stem, c.extension, c.attempt, c.brackets, c.limit), c.expected) << c.expected;

    EXPECT_EQ (dsg::platform::maxFileNameBytes (dsg::platform::getAppFolder()), 255);
}
