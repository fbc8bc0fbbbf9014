#include "TrackLookup.h"
#include "SampleTestFiles.h"

#include "model/PatternProject.h"
#include "platform/FileWriteFaults.h"
#include "processor/LaneSampleOperations.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
    } // namespace

    // A default project over a temporary sample root, with the operations on a local lock.
    class SamplesOperations : public ::testing::Test
    {
    protected:
        SamplesOperations() { library.explicitRoot = root; }

        juce::File laneFolder (int laneType, int genre = 0) const
        {
            return root.getChildFile (laneSampleGenreFolder (genre)).getChildFile (laneSampleFolderName (laneType));
        }

        void writeSamples (int laneType, std::initializer_list<const char*> names)
        {
            for (const auto* name : names)
                test::writeWav (laneFolder (laneType).getChildFile (name), 16);
        }

        LaneTrack& track (int laneType) { return test::requireTrack (project, laneType); }

        test::TempFolder temp;
        juce::File root = temp.folder.getChildFile ("Samples");
        LaneSampleLibrary library;
        LaneSampleBank bank;
        PatternProject project = makeDefaultPatternProject();
        std::mutex lock;
        LaneSampleOperations operations { library, bank, project, lock };
    };

    TEST_F (SamplesOperations, ImportCopiesUnderTheGenreFolderBesideExistingSamples)
    {
        writeSamples (LaneType::Kick, { "Kick.wav" });
        operations.rescanLaneSamples();

        const auto source = temp.folder.getChildFile ("elsewhere/Kick.wav");
        test::writeWav (source, 16);

        juce::String error;
        ASSERT_TRUE (operations.importLaneSample (registryLaneId (LaneType::Kick), source, &error)) << error;
        EXPECT_TRUE (laneFolder (LaneType::Kick).getChildFile ("Kick2.wav").existsAsFile());
        EXPECT_EQ (bank.getSlot (LaneType::Kick).entries.size(), 2u);
        EXPECT_EQ (track (LaneType::Kick).selectedSampleIndex, 0) << "the import does not select the new file";
        EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "Kick");

        project.settings.genre = 1;
        ASSERT_TRUE (operations.importLaneSample (LaneType::Snare, source, &error)) << error;
        EXPECT_TRUE (laneFolder (LaneType::Snare, 1).getChildFile ("Kick.wav").existsAsFile());
        EXPECT_EQ (track (LaneType::Snare).selectedSampleName, "Kick");
    }

    using LaneSampleImport = SamplesOperations;

    TEST_F (LaneSampleImport, AFullDiskFailsTheImportAndLeavesNoPartialSample)
    {
        const auto source = temp.folder.getChildFile ("elsewhere/Kick.wav");
        test::writeWav (source, 100000); // 200 KB of 16-bit audio
        writeSamples (LaneType::Kick, { "Kick.wav" });
        const auto before = test::filesBelow (laneFolder (LaneType::Kick));

        for (const auto room : { (juce::int64) 0, (juce::int64) 2 * 4096, (juce::int64) 8 * 4096, source.getSize() - 1 })
        {
            const test::DiskWithRoomFor disk (room);
            juce::String error;
            EXPECT_FALSE (operations.importLaneSample (LaneType::Kick, source, &error)) << room;
            EXPECT_EQ (error, "Failed to copy sample into lane directory.");
            EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), before) << room;
        }

        juce::String error;
        ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
        juce::MemoryBlock original, copy;
        ASSERT_TRUE (source.loadFileAsData (original) && laneFolder (LaneType::Kick).getChildFile ("Kick2.wav").loadFileAsData (copy));
        EXPECT_EQ (copy, original);
        EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), juce::StringArray ({ "Kick.wav", "Kick2.wav" }));
    }

    TEST_F (SamplesOperations, ImportRefusesWhatCouldNeverBeListed)
    {
        const auto aif = temp.folder.getChildFile ("loop.aif");
        aif.replaceWithText ("audio of another kind");
        const auto wav = temp.folder.getChildFile ("kick.wav");
        test::writeWav (wav, 16);

        const std::vector<std::tuple<juce::String, juce::File, juce::String>> cases {
            { registryLaneId (LaneType::Kick), temp.folder.getChildFile ("missing.wav"), "Sample file not found." },
            { registryLaneId (LaneType::Kick), temp.folder, "Sample file not found." },
            { registryLaneId (LaneType::Kick), juce::File(), "Sample file not found." },
            { registryLaneId (LaneType::Kick), aif, "Only .wav samples can be imported." },
            { "custom:none", wav, "Lane does not have a backing track." },
        };

        for (const auto& [laneId, file, expected] : cases)
        {
            juce::String error;
            EXPECT_FALSE (operations.importLaneSample (laneId, file, &error));
            EXPECT_EQ (error, expected) << file.getFullPathName();
        }

        EXPECT_FALSE (root.exists()) << "nothing was copied";
    }

    TEST_F (SamplesOperations, DeleteSelectsTheSamePositionOrTheNewLastFile)
    {
        writeSamples (LaneType::Kick, { "a.wav", "b.wav", "c.wav" });
        operations.rescanLaneSamples();
        operations.selectPreviousLaneSample (LaneType::Kick);

        juce::String error;
        ASSERT_TRUE (operations.deleteSelectedLaneSample (registryLaneId (LaneType::Kick), &error)) << error;
        EXPECT_FALSE (laneFolder (LaneType::Kick).getChildFile ("c.wav").exists());
        EXPECT_EQ (track (LaneType::Kick).selectedSampleIndex, 1);
        EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "b");

        ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error));
        ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error));
        EXPECT_EQ (track (LaneType::Kick).selectedSampleIndex, 0);
        EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "(empty)");

        EXPECT_FALSE (operations.deleteSelectedLaneSample (LaneType::Kick, &error));
        EXPECT_EQ (error, "No selected sample to delete.");
        EXPECT_FALSE (operations.deleteSelectedLaneSample ("custom:none", &error));
        EXPECT_EQ (error, "Lane does not have a backing track.");
    }

    TEST_F (SamplesOperations, DeleteMovesOnlyTheLanesOwnFileToTheTrash)
    {
        writeSamples (LaneType::Kick, { "a.wav", "b.wav" });
        writeSamples (LaneType::Snare, { "snare.wav" });
        operations.rescanLaneSamples();

        // A listed entry that points into another lane's folder is refused.
        const auto snareFile = laneFolder (LaneType::Snare).getChildFile ("snare.wav");
        library.entries[(size_t) laneSampleSlot (LaneType::Kick)][0].file = snareFile;
        juce::String error;
        EXPECT_FALSE (operations.deleteSelectedLaneSample (LaneType::Kick, &error));
        EXPECT_EQ (error, "Failed to delete selected sample.");
        EXPECT_TRUE (snareFile.existsAsFile());

        // With a trash folder in the home folder, the file goes there rather than away.
        const auto home = temp.folder.getChildFile ("home");
        const auto trash = home.getChildFile (".local/share/Trash/files");
        ASSERT_TRUE (trash.createDirectory());
        const juce::String previousHome (std::getenv ("HOME"));
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        operations.rescanLaneSamples();
        const auto deleted = operations.deleteSelectedLaneSample (LaneType::Kick, &error);
        setenv ("HOME", previousHome.toRawUTF8(), 1);

        ASSERT_TRUE (deleted) << error;
        EXPECT_FALSE (laneFolder (LaneType::Kick).getChildFile ("a.wav").exists());
        EXPECT_TRUE (trash.getChildFile ("a.wav").existsAsFile());
    }

    TEST_F (SamplesOperations, DeleteNeverReachesOutsideTheRoot)
    {
        const auto outside = temp.folder.getChildFile ("outside");
        test::writeWav (outside.getChildFile ("victim.wav"), 16);

        // A lane folder that links out of the root, and a sample file that does.
        laneFolder (LaneType::Kick).getParentDirectory().createDirectory();
        ASSERT_TRUE (outside.createSymbolicLink (laneFolder (LaneType::Kick), true));
        laneFolder (LaneType::Snare).createDirectory();
        ASSERT_TRUE (outside.getChildFile ("victim.wav").createSymbolicLink (laneFolder (LaneType::Snare).getChildFile ("link.wav"), true));

        operations.rescanLaneSamples();
        ASSERT_TRUE (bank.hasSamples (LaneType::Kick));
        ASSERT_TRUE (bank.hasSamples (LaneType::Snare));

        for (const auto type : { LaneType::Kick, LaneType::Snare })
        {
            juce::String error;
            EXPECT_FALSE (operations.deleteSelectedLaneSample (type, &error));
            EXPECT_EQ (error, "Failed to delete selected sample.");
        }

        EXPECT_TRUE (outside.getChildFile ("victim.wav").existsAsFile());
    }

    TEST_F (SamplesOperations, PreviousAndNextWrapAndRescanAnEmptySlot)
    {
        writeSamples (LaneType::Kick, { "a.wav", "b.wav", "c.wav" });
        operations.rescanLaneSamples();

        EXPECT_TRUE (operations.selectPreviousLaneSample (registryLaneId (LaneType::Kick)));
        EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "c");
        EXPECT_TRUE (operations.selectNextLaneSample (LaneType::Kick));
        EXPECT_EQ (track (LaneType::Kick).selectedSampleIndex, 0);
        EXPECT_FALSE (operations.selectNextLaneSample ("custom:none"));

        EXPECT_FALSE (operations.selectNextLaneSample (LaneType::HiHat));
        EXPECT_EQ (track (LaneType::HiHat).selectedSampleName, "(empty)");

        // Files added outside the plug-in appear through the rescan of an empty slot.
        writeSamples (LaneType::HiHat, { "hat.wav" });
        EXPECT_TRUE (operations.selectPreviousLaneSample (LaneType::HiHat));
        EXPECT_EQ (track (LaneType::HiHat).selectedSampleName, "hat");
    }

    TEST_F (SamplesOperations, WithoutAnyRootNothingIsListedOrCreated)
    {
        // No Documents folder and no sample folder anywhere: an empty root, never the filesystem's.
        library.explicitRoot = juce::File();
        operations.rescanLaneSamples();

        for (const auto type : laneTypesInSlotOrder())
            EXPECT_TRUE (bank.getSlot (type).entries.empty()) << type;

        const auto source = temp.folder.getChildFile ("Kick.wav");
        test::writeWav (source, 16);

        juce::String error;
        EXPECT_FALSE (operations.importLaneSample (LaneType::Kick, source, &error));
        EXPECT_EQ (error, "Failed to create lane sample directory.");
        EXPECT_EQ (operations.getLaneSampleDirectory (LaneType::Kick), juce::File());
    }

    TEST_F (SamplesOperations, LaneFolderFollowsTheProjectGenre)
    {
        project.settings.genre = 3;
        EXPECT_EQ (operations.getLaneSampleDirectory (registryLaneId (LaneType::Snare)), laneFolder (LaneType::Snare, 3));
        EXPECT_EQ (operations.getLaneSampleDirectory ("custom:none"), juce::File());
    }

    //==============================================================================
    class SamplesRotation : public ::testing::Test
    {
    protected:
        std::vector<int> kickIndicesOverGenerations (int generations)
        {
            std::vector<int> indices;
            for (int i = 0; i < generations; ++i)
            {
                const auto previous = project;
                rotateLaneSamples (previous, project, bank);
                indices.push_back (test::requireTrack (project, LaneType::Kick).selectedSampleIndex);
            }
            return indices;
        }

        PatternProject project = makeDefaultPatternProject();
        LaneSampleBank bank;
    };

    TEST_F (SamplesRotation, EachGenerationMovesUnlockedLanesOnAndKeepsLockedOnes)
    {
        test::replaceSlot (bank, LaneType::Kick, { "a", "b", "c" });
        test::requireTrack (project, LaneType::HiHat).selectedSampleName = "kept";

        EXPECT_EQ (kickIndicesOverGenerations (3), (std::vector<int> { 1, 2, 0 }));
        EXPECT_EQ (test::requireTrack (project, LaneType::Kick).selectedSampleName, "a");
        EXPECT_EQ (test::requireTrack (project, LaneType::HiHat).selectedSampleName, "kept") << "a lane without samples is left alone";

        test::requireTrack (project, LaneType::Kick).locked = true;
        EXPECT_EQ (kickIndicesOverGenerations (2), (std::vector<int> { 0, 0 }));
    }

    TEST_F (SamplesRotation, DirtySouthClassicPrefersKeywordSamples)
    {
        test::replaceSlot (bank, LaneType::Kick, { "a", "b", "dirty south 1", "DIRTYSOUTH 2" });
        project.settings.genre = 1;
        project.settings.rapSubstyle = 2;
        EXPECT_EQ (kickIndicesOverGenerations (3), (std::vector<int> { 2, 3, 2 }));

        project.settings.rapSubstyle = 0;
        test::requireTrack (project, LaneType::Kick).selectedSampleIndex = 0;
        EXPECT_EQ (kickIndicesOverGenerations (3), (std::vector<int> { 1, 2, 3 }));
    }
} // namespace dsg
