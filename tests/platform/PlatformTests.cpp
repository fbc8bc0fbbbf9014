#include <gtest/gtest.h>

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
                const auto name = dsg::platform::numberedFileName (stem, ".wav", attempt, brackets);
                EXPECT_EQ (name, folder.getNonexistentChildFile (stem, ".wav", brackets).getFileName()) << stem << " " << attempt;
                folder.getChildFile (name).create();
            }
        }
    }

    // A bracketed number too long to count on is kept as it is.
    EXPECT_EQ (dsg::platform::numberedFileName ("x (12345678901)", ".wav", 2, false), "x (12345678901)(2).wav");
}
