#include <gtest/gtest.h>

#include "TestText.h"
#include "platform/AppFolder.h"
#include "platform/Environment.h"
#include "platform/ExclusiveFile.h"
#include "platform/FileNames.h"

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

        // Names that are not UTF-8 keep their bytes: a stray lead byte is one character of its own.
        { dsg::test::bytes ("caf\xe9"), ".wav", 2, false, 255, dsg::test::bytes ("caf\xe9" "2.wav") },
        { dsg::test::bytes ("x\xc3"), ".wav", 2, true, 255, dsg::test::bytes ("x\xc3(2).wav") },
        { dsg::test::bytes ("k\xf0"), ".wav", 1, false, 255, dsg::test::bytes ("k\xf0.wav") },
        { dsg::test::bytes ("k\xf0 (3)"), ".wav", 2, false, 255, dsg::test::bytes ("k\xf0 (4).wav") },
        { dsg::test::bytes (std::string (300, '\xe9')), ".wav", 1, false, 255, dsg::test::bytes (std::string (251, '\xe9') + ".wav") },
        { dsg::test::bytes ("ab\xf0\x9f\xa5"), ".wav", 2, false, 8, dsg::test::bytes ("ab2.wav") }, // a cut sequence goes whole
    };

    for (const auto& c : cases)
        EXPECT_EQ (dsg::platform::numberedFileName (c.stem, c.extension, c.attempt, c.brackets, c.limit), c.expected) << c.expected;

    EXPECT_EQ (dsg::platform::maxFileNameBytes (dsg::platform::getAppFolder()), 255);
}

// Names are split and cleaned on their bytes. A valid name comes out as the framework makes it; a
// name that is not UTF-8 keeps every byte but the ones some file systems refuse.
TEST (PlatformFileNames, NamesAreSplitAndMadeLegalOnTheirBytes)
{
    using dsg::test::bytes;

    struct Split
    {
        std::string path, stem, extension;
    };

    const Split splits[] = {
        { "/x/k\xf0.wav", "k\xf0", ".wav" },
        { "/x/\xe9\xe9\xe9\xf0.wav", "\xe9\xe9\xe9\xf0", ".wav" },
        { "/x/caf\xe9.wav", "caf\xe9", ".wav" },
        { "/x/x\xc3.wav", "x\xc3", ".wav" },
        { "/x/a\xc3.b\xf0", "a\xc3", ".b\xf0" },
        { "/\xf0\x9f/k\xe9.d.wav", "k\xe9.d", ".wav" },
        { "/x/none", "none", "" },
        { "/x/.wav", "", ".wav" },
    };

    for (const auto& c : splits)
    {
        const auto parts = dsg::platform::splitFileName (juce::File (bytes (c.path)));
        EXPECT_EQ (parts.stem, bytes (c.stem)) << c.path;
        EXPECT_EQ (parts.extension, bytes (c.extension)) << c.path;
    }

    const std::pair<std::string, std::string> cleaned[] = {
        { "k:\xf0?\"x*\xe9", "k\xf0x\xe9" },
        { std::string (200, '\xe9'), std::string (128, '\xe9') },
        { std::string (200, '\xe9') + ".x\xf0", std::string (125, '\xe9') + ".x\xf0" },
    };

    for (const auto& [name, expected] : cleaned)
        EXPECT_EQ (dsg::platform::legalFileName (bytes (name)), bytes (expected)) << name;

    const auto e = dsg::test::utf8 ("\xc3\xa9");

    for (const auto& valid : { juce::String ("kick: <one>?"), juce::String::repeatedString (e, 200), juce::String::repeatedString (e, 200) + ".tail",
                               juce::String::repeatedString ("a", 140) + ".much too long a tail", e + "|" + dsg::test::utf8 ("\xf0\x9f\xa5\x81") })
        EXPECT_EQ (dsg::platform::legalFileName (valid), juce::File::createLegalFileName (valid)) << valid;
}
