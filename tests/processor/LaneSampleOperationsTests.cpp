#include "TestText.h"
#include "TrackLookup.h"
#include "SampleTestFiles.h"

#include "model/PatternProject.h"
#include "platform/FileWriteFaults.h"
#include "processor/LaneSampleOperations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dsg
{
    namespace
    {
        // The home folder is `home`, with an empty trash in it, while the object lives.
        struct HomeWithTrash
        {
            explicit HomeWithTrash (const juce::File& home)
                : trash (home.getChildFile (".local/share/Trash/files"))
                , previousHome (std::getenv ("HOME"))
            {
                trash.createDirectory();
                ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            }

            ~HomeWithTrash() { ::setenv ("HOME", previousHome.toRawUTF8(), 1); }

            const juce::File trash;
            const juce::String previousHome;
        };

        dev_t deviceOf (const juce::File& file)
        {
            struct stat info {};
            return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_dev : 0;
        }

        // A writable folder on another file system than `here` (the shared-memory one), or an empty
        // File when there is none.
        juce::File folderOnAnotherFileSystem (const juce::File& here)
        {
            const juce::File shared ("/dev/shm");
            const auto device = deviceOf (shared);

            if (! shared.isDirectory() || device == 0 || device == deviceOf (here) || ::access ("/dev/shm", W_OK) != 0)
                return {};

            return shared;
        }

        // Home folders for a trash on the file system of `here` and, where there is one, on another.
        std::vector<juce::File> trashHomesBeside (const juce::File& here)
        {
            std::vector<juce::File> homes { here.getChildFile ("home") };

            if (const auto other = folderOnAnotherFileSystem (here); other != juce::File())
                homes.push_back (other.getChildFile ("vork-home-" + juce::Uuid().toString()));

            return homes;
        }

        // A home folder with an empty trash on another file system than `here` while the object lives
        // (the shared-memory one), removed with it; no trash when there is no other file system.
        struct TrashOnAnotherDisk
        {
            explicit TrashOnAnotherDisk (const juce::File& here)
                : home (folderOnAnotherFileSystem (here))
            {
                if (home != juce::File())
                    trash.emplace (home = home.getChildFile ("vork-home-" + juce::Uuid().toString()));
            }

            ~TrashOnAnotherDisk()
            {
                if (trash.has_value())
                    test::removeFolder (home);
            }

            juce::File home;
            std::optional<HomeWithTrash> trash;
        };

        // A disk that fails while a FailingDisk lives: its writes have room for `bytes` more, or its
        // reads fail (or find the end early) after `bytes` more.
        struct DiskFault
        {
            juce::int64 bytes;
            std::optional<platform::ReadFault> read;
        };

        std::ostream& operator<< (std::ostream& out, const DiskFault& fault)
        {
            const auto* kind = ! fault.read.has_value() ? "writes with room for " : *fault.read == platform::ReadFault::error ? "reads failing after " : "reads ending after ";
            return out << kind << fault.bytes;
        }

        struct FailingDisk
        {
            explicit FailingDisk (const DiskFault& fault)
            {
                if (fault.read.has_value())
                    reads.emplace (fault.bytes, *fault.read);
                else
                    writes.emplace (fault.bytes);
            }

            std::optional<test::DiskWithRoomFor> writes;
            std::optional<test::DiskThatFailsReadsAfter> reads;
        };

        // Writes that fall short and reads that fail or end early, over a file of `size` bytes.
        std::vector<DiskFault> faultsPartWay (juce::int64 size)
        {
            constexpr juce::int64 page = 4096, readBlock = 65536;
            std::vector<DiskFault> faults;

            for (const auto room : { (juce::int64) 0, 2 * page, 8 * page, size - 1 })
                faults.push_back ({ room, std::nullopt });

            for (const auto fault : { platform::ReadFault::error, platform::ReadFault::end })
                for (const auto readable : { (juce::int64) 0, readBlock, size - 1 })
                    faults.push_back ({ readable, fault });

            return faults;
        }

        // A small file system of its own, mounted on the folder while the object lives (when this
        // process may mount one: `mounted`).
        struct SmallFileSystem
        {
            SmallFileSystem (const juce::File& mountPoint, int kilobytes)
                : folder (mountPoint)
            {
                folder.createDirectory();
                const auto options = "size=" + std::to_string (kilobytes) + "k";
                mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
            }

            ~SmallFileSystem()
            {
                if (mounted)
                    ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

                folder.deleteRecursively();
            }

            // Fills the file system up to `freeBytes` with one file.
            void fillLeaving (juce::int64 freeBytes) const
            {
                const auto filler = folder.getChildFile ("filler").getFullPathName();
                const auto fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_GE (fd, 0);
                const std::vector<char> page (4096, 'x');
                juce::int64 written = 0;

                for (ssize_t n = 0; (n = ::write (fd, page.data(), page.size())) > 0;)
                    written += n;

                ASSERT_EQ (::ftruncate (fd, written - freeBytes), 0);
                ::close (fd);
            }

            const juce::File folder;
            bool mounted = false;
        };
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

        // The delete of the selected Kick sample fails, and the sample stays whole (as `expected`, or as
        // it was before) with no copy of it left in the trash.
        void expectDeleteFailsKeeping (const juce::File& sample, const juce::MemoryBlock& original, const juce::File& trash, juce::int64 context,
                                       std::function<const juce::MemoryBlock&()> expected = {})
        {
            juce::String error;
            EXPECT_FALSE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << context;
            EXPECT_EQ (error, "Failed to delete selected sample.");

            juce::MemoryBlock kept;
            EXPECT_TRUE (sample.loadFileAsData (kept) && kept == (expected != nullptr ? expected() : original)) << context;
            EXPECT_EQ (test::filesBelow (trash), juce::StringArray()) << context << ": no partial copy";
        }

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

    // A full disk under the lane folder, or a source whose reads fail part-way (a bad block, a share
    // that timed out, a disk pulled) or end early: the import fails and leaves no partial sample.
    TEST_F (LaneSampleImport, AFullDiskOrAFailingReadFailsTheImportAndLeavesNoPartialSample)
    {
        const auto source = temp.folder.getChildFile ("elsewhere/Kick.wav");
        test::writeWav (source, 100000); // 200 KB of 16-bit audio
        writeSamples (LaneType::Kick, { "Kick.wav" });
        const auto before = test::filesBelow (laneFolder (LaneType::Kick));
        juce::MemoryBlock original;
        ASSERT_TRUE (source.loadFileAsData (original));

        for (const auto& fault : faultsPartWay (source.getSize()))
        {
            const FailingDisk disk (fault);
            juce::String error;
            EXPECT_FALSE (operations.importLaneSample (LaneType::Kick, source, &error)) << fault;
            EXPECT_EQ (error, "Failed to copy sample into lane directory.");
            EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), before) << fault;
        }

        juce::String error;
        ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
        juce::MemoryBlock kept, copy;
        ASSERT_TRUE (source.loadFileAsData (kept) && laneFolder (LaneType::Kick).getChildFile ("Kick2.wav").loadFileAsData (copy));
        EXPECT_EQ (kept, original);
        EXPECT_EQ (copy, original);
        EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), juce::StringArray ({ "Kick.wav", "Kick2.wav" }));
    }

    // Another program writes to the source, or saves a new version under its name, while it is copied:
    // the import fails and leaves nothing, rather than a sample of bytes the file never held at once.
    TEST_F (LaneSampleImport, ASourceThatChangesWhileCopiedFailsTheImport)
    {
        const auto source = temp.folder.getChildFile ("elsewhere/Kick.wav");

        for (const auto change : test::allFileChanges)
        {
            test::writeWav (source, 100000); // 200 KB of 16-bit audio
            const test::ChangeWhileRead other (source, 65536, change);

            juce::String error;
            EXPECT_FALSE (operations.importLaneSample (LaneType::Kick, source, &error)) << test::describe (change);
            EXPECT_EQ (error, "Failed to copy sample into lane directory.");
            EXPECT_TRUE (other.changed);
            EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), juce::StringArray()) << test::describe (change);
        }
    }

    TEST_F (LaneSampleImport, ANameHeldByAnythingIsPassedOver)
    {
        const auto source = temp.folder.getChildFile ("elsewhere/kick.wav");
        test::writeWav (source, 16);
        const auto real = temp.folder.getChildFile ("elsewhere/real.wav");
        test::writeWav (real, 8);
        const auto nowhere = temp.folder.getChildFile ("gone/nothing.wav");

        struct Case
        {
            const char* holder;
            std::function<bool (const juce::File& lane)> hold;
            const char* copy;
        };

        const Case cases[] = {
            { "a link that leads nowhere", [&] (const juce::File& lane) { return nowhere.createSymbolicLink (lane.getChildFile ("kick.wav"), false); }, "kick2.wav" },
            { "two links that lead nowhere",
              [&] (const juce::File& lane)
              { return nowhere.createSymbolicLink (lane.getChildFile ("kick.wav"), false) && nowhere.createSymbolicLink (lane.getChildFile ("kick2.wav"), false); },
              "kick3.wav" },
            { "a link to a file", [&] (const juce::File& lane) { return real.createSymbolicLink (lane.getChildFile ("kick.wav"), false); }, "kick2.wav" },
            { "a folder", [&] (const juce::File& lane) { return lane.getChildFile ("kick.wav").createDirectory().wasOk(); }, "kick2.wav" },
            { "a file", [&] (const juce::File& lane) { return lane.getChildFile ("kick.wav").replaceWithText ("x"); }, "kick2.wav" },
        };

        for (const auto& c : cases)
        {
            const auto lane = laneFolder (LaneType::Kick);
            lane.deleteRecursively();
            ASSERT_TRUE (lane.createDirectory() && c.hold (lane)) << c.holder;

            juce::String error;
            ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << c.holder << ": " << error;

            juce::MemoryBlock original, copy;
            ASSERT_TRUE (source.loadFileAsData (original));
            EXPECT_TRUE (lane.getChildFile (c.copy).loadFileAsData (copy) && copy == original) << c.holder;
            EXPECT_TRUE (lane.getChildFile ("kick.wav").isSymbolicLink() || lane.getChildFile ("kick.wav").exists()) << c.holder << ": the holder stays";
        }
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
        const HomeWithTrash home (temp.folder.getChildFile ("home"));
        operations.rescanLaneSamples();
        ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << error;
        EXPECT_FALSE (laneFolder (LaneType::Kick).getChildFile ("a.wav").exists());
        EXPECT_TRUE (home.trash.getChildFile ("a.wav").existsAsFile());
    }

    // A name at the file system's limit of 255 bytes still takes a number, its stem shortened in whole
    // characters: imported twice, and moved twice into a trash that holds it already (by a link on the
    // same disk, and by a copy to another where there is one).
    using LaneSampleNames = SamplesOperations;

    TEST_F (LaneSampleNames, ANameAtTheLimitStillTakesANumber)
    {
        const auto e = test::utf8 ("\xc3\xa9"); // two bytes
        const auto name = juce::String::repeatedString (e, 125) + "a.wav";
        const auto source = temp.folder.getChildFile ("elsewhere").getChildFile (name);
        test::writeWav (source, 16);
        ASSERT_EQ (std::strlen (source.getFileName().toRawUTF8()), 255u);
        juce::MemoryBlock original;
        ASSERT_TRUE (source.loadFileAsData (original));

        const auto sorted = [] (juce::StringArray names)
        {
            names.sort (false);
            return names;
        };

        juce::String error;
        ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
        ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
        const auto numbered = juce::String::repeatedString (e, 125) + "2.wav";
        EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), sorted ({ name, numbered }));
        juce::MemoryBlock copy;
        EXPECT_TRUE (laneFolder (LaneType::Kick).getChildFile (numbered).loadFileAsData (copy) && copy == original);
        ASSERT_TRUE (laneFolder (LaneType::Kick).getChildFile (numbered).deleteFile());

        for (const auto& homeFolder : trashHomesBeside (temp.folder))
        {
            const HomeWithTrash home (homeFolder);
            const juce::ScopeGuard removeHome { [homeFolder] { homeFolder.deleteRecursively(); } };

            for (int round = 0; round < 2; ++round)
            {
                ASSERT_TRUE (source.copyFileTo (laneFolder (LaneType::Kick).getChildFile (name)));
                operations.rescanLaneSamples();
                ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << homeFolder.getFullPathName() << ": " << error;
            }

            const auto inTrash = juce::String::repeatedString (e, 124) + "(2).wav";
            EXPECT_EQ (test::filesBelow (home.trash), sorted ({ name, inTrash })) << homeFolder.getFullPathName();
            juce::MemoryBlock trashed;
            EXPECT_TRUE (home.trash.getChildFile (inTrash).loadFileAsData (trashed) && trashed == original);
            EXPECT_FALSE (laneFolder (LaneType::Kick).getChildFile (name).exists());
        }
    }

    // Names made on other systems, which are not UTF-8 (Windows-1252 "café" is "caf\xe9"): imported
    // twice, the copies keep the name's bytes and its ".wav", take a number after them, and are listed
    // with U+FFFD for what is no character; deleted twice under one name, into a trash on the same disk
    // and (where there is one) on another, they take a number in the trash the same way.
    TEST_F (LaneSampleNames, NamesThatAreNotUtf8KeepTheirBytes)
    {
        const auto fffd = test::utf8 ("\xef\xbf\xbd");

        struct Case
        {
            std::string stem;
            juce::String listed;
        };

        const Case cases[] = {
            { "k\xf0", "k" + fffd },
            { "\xe9\xe9\xe9\xf0", fffd + fffd + fffd + fffd },
            { "caf\xe9", "caf" + fffd },
            { "x\xc3", "x" + fffd },
            { "a\xc0\x80z", "a" + fffd + "z" }, // an overlong NUL
            { "k\xf0\x9f\xa5 drum", "k" + fffd + " drum" }, // a character cut short
            { "\x80\x80kick", fffd + fffd + "kick" },
        };

        const auto lane = laneFolder (LaneType::Kick);
        const auto names = [] (std::initializer_list<std::string> raw)
        {
            juce::StringArray list;

            for (const auto& name : raw)
                list.add (test::bytes (name));

            list.sort (false);
            return list;
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.listed);
            const auto name = c.stem + ".wav", numbered = c.stem + "2.wav";
            const auto source = temp.folder.getChildFile ("elsewhere").getChildFile (test::bytes (name));
            const juce::ScopeGuard removeCase { [&] { test::removeFolder (lane); test::removeFolder (source.getParentDirectory()); } };
            operations.rescanLaneSamples();
            test::writeWav (source, 16);
            juce::MemoryBlock original;
            ASSERT_TRUE (source.loadFileAsData (original));

            juce::String error;
            ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
            ASSERT_TRUE (operations.importLaneSample (LaneType::Kick, source, &error)) << error;
            EXPECT_EQ (test::filesBelow (lane), names ({ name, numbered }));

            const auto& entries = bank.getSlot (LaneType::Kick).entries;
            ASSERT_EQ (entries.size(), 2u);
            EXPECT_EQ (entries[0].name, c.listed);
            EXPECT_EQ (entries[1].name, c.listed + "2");
            EXPECT_EQ (entries[0].file, lane.getChildFile (test::bytes (name)));
            EXPECT_EQ (track (LaneType::Kick).selectedSampleName, c.listed);

            for (const auto& homeFolder : trashHomesBeside (temp.folder))
            {
                const HomeWithTrash home (homeFolder);
                const juce::ScopeGuard removeHome { [homeFolder] { test::removeFolder (homeFolder); } };

                for (int round = 0; round < 2; ++round)
                {
                    ASSERT_TRUE (source.copyFileTo (lane.getChildFile (test::bytes (name))));
                    operations.rescanLaneSamples();
                    ASSERT_EQ (track (LaneType::Kick).selectedSampleName, c.listed);
                    ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << homeFolder.getFullPathName() << ": " << error;
                }

                EXPECT_EQ (test::filesBelow (home.trash), names ({ name, c.stem + "(2).wav" })) << homeFolder.getFullPathName();
                juce::MemoryBlock trashed;
                EXPECT_TRUE (home.trash.getChildFile (test::bytes (c.stem + "(2).wav")).loadFileAsData (trashed) && trashed == original);
                EXPECT_EQ (test::filesBelow (lane), names ({ numbered }));
            }

        }
    }

    using LaneSampleDelete = SamplesOperations;

    // The trash in a home folder on one disk, the samples on another, and writes to the trash that fall
    // short or reads of the sample that fail or end early: the sample is copied whole into the trash
    // and only then removed, or it stays and the delete fails.
    TEST_F (LaneSampleDelete, ATrashOnAnotherDiskKeepsTheSampleOrHoldsItWhole)
    {
        const TrashOnAnotherDisk other (temp.folder);

        if (! other.trash.has_value())
            GTEST_SKIP() << "no second file system to hold the trash";

        const auto& trash = *other.trash;
        const auto sample = laneFolder (LaneType::Kick).getChildFile ("kick.wav");
        test::writeWav (sample, 300000); // 600 KB
        operations.rescanLaneSamples();
        juce::MemoryBlock original;
        ASSERT_TRUE (sample.loadFileAsData (original));

        for (const auto& fault : faultsPartWay ((juce::int64) original.getSize()))
        {
            const FailingDisk disk (fault);
            SCOPED_TRACE (::testing::PrintToString (fault));
            expectDeleteFailsKeeping (sample, original, trash.trash, fault.bytes);
            EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "kick");
        }

        // An older file of that name in the trash stays; the sample goes in beside it.
        trash.trash.getChildFile ("kick.wav").replaceWithText ("older");
        juce::String error;
        ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << error;
        EXPECT_FALSE (sample.exists());
        EXPECT_EQ (test::filesBelow (trash.trash), juce::StringArray ({ "kick(2).wav", "kick.wav" }));
        EXPECT_EQ (trash.trash.getChildFile ("kick.wav").loadFileAsString(), "older");

        juce::MemoryBlock trashed;
        EXPECT_TRUE (trash.trash.getChildFile ("kick(2).wav").loadFileAsData (trashed) && trashed == original);
        EXPECT_EQ (track (LaneType::Kick).selectedSampleName, "(empty)");
    }

    // A trash on another disk, and another program that writes to the sample, or saves a new version
    // under its name, while it is copied into the trash: what it wrote is not lost with the copy of
    // what was there before. The delete fails, the copy goes and the sample stays as the program left it.
    TEST_F (LaneSampleDelete, ASampleThatChangesWhileCopiedToTheTrashStays)
    {
        const TrashOnAnotherDisk other (temp.folder);

        if (! other.trash.has_value())
            GTEST_SKIP() << "no second file system to hold the trash";

        const auto& trash = *other.trash;
        const auto sample = laneFolder (LaneType::Kick).getChildFile ("kick.wav");

        for (const auto change : test::allFileChanges)
        {
            test::writeWav (sample, 300000); // 600 KB
            operations.rescanLaneSamples();
            juce::MemoryBlock original;
            ASSERT_TRUE (sample.loadFileAsData (original));

            const test::ChangeWhileRead writer (sample, 65536, change);
            SCOPED_TRACE (test::describe (change));
            expectDeleteFailsKeeping (sample, original, trash.trash, 0, [&writer]() -> const juce::MemoryBlock& { return writer.contentAfter; });
            EXPECT_TRUE (writer.changed);
            EXPECT_EQ (test::filesBelow (laneFolder (LaneType::Kick)), juce::StringArray ("kick.wav"));
        }

        // Left alone, the sample goes into the trash whole.
        test::writeWav (sample, 300000);
        operations.rescanLaneSamples();
        juce::MemoryBlock original, trashed;
        ASSERT_TRUE (sample.loadFileAsData (original));
        juce::String error;
        ASSERT_TRUE (operations.deleteSelectedLaneSample (LaneType::Kick, &error)) << error;
        EXPECT_FALSE (sample.exists());
        EXPECT_TRUE (trash.trash.getChildFile ("kick.wav").loadFileAsData (trashed) && trashed == original);
    }

    // The same with a real full file system under the home folder, where this process may mount one.
    TEST_F (LaneSampleDelete, ATrashOnAFullFileSystemKeepsTheSample)
    {
        const auto sample = laneFolder (LaneType::Kick).getChildFile ("kick.wav");
        test::writeWav (sample, 300000); // 600 KB
        operations.rescanLaneSamples();
        juce::MemoryBlock original;
        ASSERT_TRUE (sample.loadFileAsData (original));

        for (const auto freePages : { 0, 8 })
        {
            const SmallFileSystem disk (temp.folder.getChildFile ("home"), 256);

            if (! disk.mounted)
                GTEST_SKIP() << "cannot mount a file system here";

            const HomeWithTrash home (disk.folder);
            disk.fillLeaving (freePages * 4096);
            expectDeleteFailsKeeping (sample, original, home.trash, freePages);
        }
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
    namespace
    {
        constexpr int concurrentImportRounds = 100;

        // Waits for the file to appear; false after half a minute.
        bool waitForFile (const juce::File& file)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

            while (! file.exists())
            {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;

                std::this_thread::yield();
            }

            return true;
        }

        // Imports the folder's kick.wav into the Kick lane of a new sample root in each round, one whose
        // folders do not exist yet. Each round starts when the other process has reached it too, so the
        // two create the same folders at the same moment. The number of imports that failed.
        int importIntoNewLaneFolders (const juce::File& folder, const juce::String& me, const juce::String& other)
        {
            LaneSampleLibrary library;
            LaneSampleBank bank;
            auto project = makeDefaultPatternProject();
            std::mutex lock;
            LaneSampleOperations operations { library, bank, project, lock };
            const auto meeting = folder.getChildFile ("meeting");
            int failed = 0;

            for (int round = 0; round < concurrentImportRounds; ++round)
            {
                library.explicitRoot = folder.getChildFile ("round " + juce::String (round)).getChildFile ("Samples");
                operations.rescanLaneSamples();

                meeting.getChildFile (me + juce::String (round)).create();

                if (! waitForFile (meeting.getChildFile (other + juce::String (round))))
                    return failed + concurrentImportRounds - round;

                juce::String error;

                if (! operations.importLaneSample (LaneType::Kick, folder.getChildFile ("kick.wav"), &error))
                {
                    ++failed;
                    ADD_FAILURE() << me << ", round " << round << ": " << error;
                }
            }

            return failed;
        }
    } // namespace

    // Run by LaneSampleConcurrentImports.TwoProcessesCreatingOneLaneFolderBothImport in a second process.
    TEST (LaneSampleConcurrentImports, DISABLED_SecondProcessImporter)
    {
        const auto folder = test::workerFolder();

        if (folder == juce::File())
            GTEST_SKIP() << "runs only as the second process";

        EXPECT_EQ (importIntoNewLaneFolders (folder, "b", "a"), 0);
    }

    TEST (LaneSampleConcurrentImports, TwoProcessesCreatingOneLaneFolderBothImport)
    {
        const test::TempFolder temp;
        test::writeWav (temp.folder.getChildFile ("kick.wav"), 16);
        temp.folder.getChildFile ("meeting").createDirectory();

        test::SecondProcess second ("LaneSampleConcurrentImports.DISABLED_SecondProcessImporter", temp.folder);
        EXPECT_EQ (importIntoNewLaneFolders (temp.folder, "a", "b"), 0);
        ASSERT_TRUE (second.finish()) << second.output;

        for (int round = 0; round < concurrentImportRounds; ++round)
        {
            const auto lane = temp.folder.getChildFile ("round " + juce::String (round) + "/Samples/Dustgroove/Kick");
            EXPECT_EQ (test::filesBelow (lane), juce::StringArray ({ "kick.wav", "kick2.wav" })) << round;
        }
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
