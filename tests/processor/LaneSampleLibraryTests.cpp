/*
 * Checks where lane samples are looked for and which files a scan lists. The root is picked from a
 * row of candidate folders, a genre and a lane type lead to a folder below it, and the WAV files
 * found there fill the lane's slot. A genre's own lane folder is used only when it holds samples;
 * otherwise the lane folder directly under the root is listed. Two tests change the working
 * directory and the application folder, which the whole process shares, and put both back before
 * they check their results.
 */
#include "SampleTestFiles.h"

#include "model/LaneTypes.h"
#include "platform/AppFolder.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/LaneSampleLibrary.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        std::vector<juce::String> namesOf (const std::vector<LaneSampleEntry>& entries)
        {
            std::vector<juce::String> names;
            for (const auto& e : entries)
                names.push_back (e.name);
            return names;
        }

        // Uses a new library for each call, so nothing carries over from an earlier scan, and
        // reads the slot through laneSampleSlot, because slots are not numbered by lane type.
        std::vector<juce::String> listed (const juce::File& root, int genre, int laneType)
        {
            LaneSampleLibrary library;
            library.explicitRoot = root;
            library.genre = genre;
            library.rescan();
            return namesOf (library.entries[(size_t) laneSampleSlot (laneType)]);
        }
    } // namespace

    TEST (SamplesLibrary, SlotsFollowTheSampleTableNotTheLaneCodes)
    {
        // The last two rows are codes outside the table. They share slot 0 with HiHat but get the
        // folder name "Misc", so a slot alone does not tell which folder belongs to a lane.
        const std::vector<std::tuple<int, int, const char*>> table {
            { LaneType::HiHat, 0, "HiHat" },
            { LaneType::HatFX, 1, "HatFX" },
            { LaneType::OpenHat, 2, "OpenHat" },
            { LaneType::Snare, 3, "Snare" },
            { LaneType::ClapGhost, 4, "ClapGhost" },
            { LaneType::Kick, 5, "Kick" },
            { LaneType::GhostKick, 6, "GhostKick" },
            { LaneType::Sub808, 7, "Sub808" },
            { LaneType::Ride, 8, "Ride" },
            { LaneType::Cymbal, 9, "Cymbal" },
            { LaneType::Perc, 10, "Perc" },
            { 11, 0, "Misc" },
            { -1, 0, "Misc" },
        };

        for (const auto& [type, slot, folder] : table)
        {
            EXPECT_EQ (laneSampleSlot (type), slot) << type;
            EXPECT_EQ (laneSampleFolderName (type), folder) << type;
        }

        EXPECT_EQ (laneSampleGenreFolder (1), "Rap");
        EXPECT_EQ (laneSampleGenreFolder (3), "Drill");
        EXPECT_EQ (laneSampleGenreFolder (7), "Dustgroove");
    }

    TEST (SamplesLibrary, RootIsTheFirstExistingCandidate)
    {
        test::TempFolder temp;
        const auto a = temp.folder.getChildFile ("a/Samples");
        const auto b = temp.folder.getChildFile ("b/Samples");
        const auto c = temp.folder.getChildFile ("c/Samples");

        // The last candidate is returned even though it does not exist, which gives a first import
        // a place to create. When that last one is empty, the result is empty too.
        EXPECT_EQ (resolveLaneSampleRoot ({ a, b, c }), c) << "none exists: the application folder's";
        EXPECT_EQ (resolveLaneSampleRoot ({ a, b, juce::File() }), juce::File()) << "no application folder: no root";

        c.createDirectory();
        EXPECT_EQ (resolveLaneSampleRoot ({ a, juce::File(), c }), c) << "an empty candidate never qualifies";

        // Both b and c exist now, and the earlier one wins.
        b.createDirectory();
        EXPECT_EQ (resolveLaneSampleRoot ({ a, b, c }), b);

        // The parent has to exist before a file can be put at a/Samples. The candidate then exists
        // but is no folder, so the search passes over it to b.
        a.getParentDirectory().createDirectory();
        a.replaceWithText ("a file, not a folder");
        EXPECT_EQ (resolveLaneSampleRoot ({ a, b, c }), b);
    }

    TEST (SamplesLibrary, DefaultRootPrefersTheWorkingDirectoryThenTheAppFolder)
    {
        test::TempFolder temp;
        // The working directory and the application folder belong to the whole process, so the old
        // values are kept here for the tests that run afterwards.
        const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
        const auto workingDirectory = temp.folder.getChildFile ("cwd");
        const auto appFolder = temp.folder.getChildFile ("KITLOOM");
        workingDirectory.createDirectory();
        appFolder.getChildFile ("Samples").createDirectory();

        const auto previousAppFolder = platform::getAppFolder();
        workingDirectory.setAsCurrentWorkingDirectory();
        platform::setAppFolderOverride (appFolder);

        // Only the application folder has a Samples folder at this point. The working directory
        // gets one before the second call, so the two results show which of them comes first.
        const auto fromAppFolder = resolveLaneSampleRoot();
        workingDirectory.getChildFile ("Samples").createDirectory();
        const auto fromWorkingDirectory = resolveLaneSampleRoot();

        // Both are restored before the checks, and the old working directory must be set again
        // before the temporary folder is removed.
        previousDirectory.setAsCurrentWorkingDirectory();
        platform::setAppFolderOverride (previousAppFolder);

        EXPECT_EQ (fromAppFolder, appFolder.getChildFile ("Samples"));
        EXPECT_EQ (fromWorkingDirectory, workingDirectory.getChildFile ("Samples"));
    }

    TEST (SamplesLibrary, WithNoSampleFolderAnywhereAnImportGoesToTheApplicationFolder)
    {
        test::TempFolder temp;
        const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
        const auto workingDirectory = temp.folder.getChildFile ("host-install");
        const auto appFolder = temp.folder.getChildFile ("KITLOOM");
        const auto previousAppFolder = platform::getAppFolder();
        workingDirectory.createDirectory();
        workingDirectory.setAsCurrentWorkingDirectory();
        // Set before the processor is created, so that every lookup it makes sees these folders.
        // Neither of them holds a Samples folder yet.
        platform::setAppFolderOverride (appFolder);

        const auto source = temp.folder.getChildFile ("incoming/Kick.wav");
        test::writeWav (source, 16);

        juce::String error;
        bool imported = false;
        {
            // Lives in a block of its own, so it is gone before the process-wide folders are put
            // back.
            DustgrooveGeneratorAudioProcessor processor;
            imported = processor.importLaneSample (LaneType::Kick, source, &error);
        }

        previousDirectory.setAsCurrentWorkingDirectory();
        platform::setAppFolderOverride (previousAppFolder);

        EXPECT_TRUE (imported) << error;
        // A new project has genre 0, whose folder is "Dustgroove", so the import has to create
        // Samples and both levels below it.
        EXPECT_TRUE (appFolder.getChildFile ("Samples/Dustgroove/Kick/Kick.wav").existsAsFile());
        // Nothing may be left in the working directory, not even an empty folder made while
        // looking for a root.
        EXPECT_EQ (workingDirectory.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    TEST (SamplesLibrary, ListsWavFilesOfAnyCaseSortedIgnoringCase)
    {
        test::TempFolder temp;
        const auto lane = temp.folder.getChildFile ("Dustgroove/Kick");
        for (const auto* name : { "b.wav", "A.wav", "c.WAV", ".hidden.wav" })
            test::writeWav (lane.getChildFile (name), 8);
        lane.getChildFile ("d.aif").replaceWithText ("not listed");
        // A file one level further down is not listed, because the scan does not go into
        // subfolders.
        test::writeWav (lane.getChildFile ("sub/e.wav"), 8);

        // Names come without their extension. Ignoring case puts A before b, and the leading dot
        // sorts ahead of the letters. A hidden file is listed like the others.
        EXPECT_EQ (listed (temp.folder, 0, LaneType::Kick), (std::vector<juce::String> { ".hidden", "A", "b", "c" }));
    }

    TEST (SamplesLibrary, AGenreLaneFolderWithoutSamplesDoesNotHideTheSharedOne)
    {
        // "Open lane sample folder" leaves an empty Trap/Kick; Rap/Kick holds no WAV file.
        test::TempFolder temp;
        const auto& root = temp.folder;
        test::writeWav (root.getChildFile ("Kick/shared.wav"), 8);
        root.getChildFile ("Trap/Kick").createDirectory();
        // Creating the file also creates Rap/Kick, so that folder exists and is not empty, yet
        // offers nothing to list.
        root.getChildFile ("Rap/Kick/notes.txt").create();

        EXPECT_EQ (listed (root, 2, LaneType::Kick), std::vector<juce::String> { "shared" });
        EXPECT_EQ (listed (root, 1, LaneType::Kick), std::vector<juce::String> { "shared" });

        // Once it holds a sample, the genre's own folder is the one listed.
        test::writeWav (root.getChildFile ("Trap/Kick/own.wav"), 8);
        // The two folders are not merged: "shared" drops out as soon as the genre has a sample of
        // its own.
        EXPECT_EQ (listed (root, 2, LaneType::Kick), std::vector<juce::String> { "own" });
    }

    TEST (SamplesLibrary, GenresWithoutALaneFolderUseTheRootOne)
    {
        test::TempFolder temp;
        const auto& root = temp.folder;
        test::writeWav (root.getChildFile ("Kick/kick.wav"), 8);
        test::writeWav (root.getChildFile ("Snare/rootSnare.wav"), 8);
        test::writeWav (root.getChildFile ("Trap/Kick/trapKick.wav"), 8);

        // None of the genres has a Snare folder, so all four get the one under the root. That
        // holds for Trap too, although it has a folder for Kick, because the choice is made for
        // each lane separately.
        for (int genre = 0; genre < 4; ++genre)
            EXPECT_EQ (listed (root, genre, LaneType::Snare), std::vector<juce::String> { "rootSnare" }) << genre;

        EXPECT_EQ (listed (root, 2, LaneType::Kick), std::vector<juce::String> { "trapKick" });
        EXPECT_EQ (listed (root, 1, LaneType::Kick), std::vector<juce::String> { "kick" });
        // Neither Trap nor the root has a HiHat folder, which gives an empty list and not samples
        // from another lane.
        EXPECT_TRUE (listed (root, 2, LaneType::HiHat).empty());
    }
} // namespace dsg
