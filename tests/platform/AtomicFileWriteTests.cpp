/*
 * Checks the file operations against real files in the app folder: replacing, publishing under a
 * free name, copying, moving folders and appending. Most tests follow one pattern: make a folder,
 * put a fault, limit or rival change in force through a scoped helper, run the operation, then
 * compare both the content and the complete list of files. That list includes hidden files, so a
 * leftover temporary file fails a test as surely as wrong content. The helpers set process-wide
 * hooks that their destructors reset, so the braces around them decide which calls are affected.
 */
#include <gtest/gtest.h>

#include "TestText.h"
#include "platform/AppFolder.h"
#include "platform/FileNames.h"
#include "platform/FileWriteFaults.h"

#include <atomic>
#include <thread>
#include <vector>

namespace dsg
{
    namespace
    {
        // Creates the folder but doesn't empty it. The exact file lists below therefore need a
        // name no other test uses and an app folder that doesn't hold it yet.
        juce::File freshFolder (const juce::String& name)
        {
            const auto folder = platform::getAppFolder().getChildFile (name);
            folder.createDirectory();
            return folder;
        }

        juce::MemoryBlock bytes (size_t size)
        {
            juce::MemoryBlock block (size);

            // The low byte of i * 7 takes all 256 values before it repeats (index 37 gives 259,
            // stored as 3), so a missing, zeroed or slightly shifted stretch doesn't compare
            // equal.
            for (size_t i = 0; i < size; ++i)
                block[i] = (char) (i * 7);

            return block;
        }
    } // namespace

    TEST (PlatformAtomicWrite, AWriteCutShortKeepsThePreviousFileAndLeavesNoPartOfTheNewOne)
    {
        const auto folder = freshFolder ("replace");
        const auto target = folder.getChildFile ("state.bin");
        ASSERT_TRUE (target.replaceWithText ("previous"));
        const auto data = bytes (200000);

        // From no room at all to one byte short of the 200000 needed, so the failure comes at the
        // first write as well as at the very last byte.
        for (const juce::int64 room : { 0, 1, 4096, 199999 })
        {
            // Destroyed at the end of each round, which lifts the limit before the next one is
            // set.
            const test::DiskWithRoomFor disk (room);
            EXPECT_FALSE (platform::replaceFileWithData (target, data.getData(), data.getSize())) << room;
            EXPECT_EQ (target.loadFileAsString(), "previous") << room;
            EXPECT_EQ (test::filesBelow (folder), juce::StringArray ("state.bin")) << room;
        }

        {
            // Exactly enough room: the same call now succeeds, which shows that the failures above
            // came from the missing bytes alone.
            const test::DiskWithRoomFor disk (200000);
            ASSERT_TRUE (platform::replaceFileWithData (target, data.getData(), data.getSize()));
        }

        juce::MemoryBlock written;
        ASSERT_TRUE (target.loadFileAsData (written));
        EXPECT_EQ (written, data);
        EXPECT_EQ (test::filesBelow (folder), juce::StringArray ("state.bin"));

        // No folder to write in: nothing is created anywhere.
        EXPECT_FALSE (platform::replaceFileWithText (folder.getChildFile ("missing/state.bin"), "text"));
        // The parent must not appear either: a failed write may not create folders on its way.
        EXPECT_FALSE (folder.getChildFile ("missing").exists());
    }

    TEST (PlatformAtomicWrite, ANewFileTakesOnlyAFreeNameAndNeverReplacesOne)
    {
        const auto folder = freshFolder ("publish");
        const auto held = folder.getChildFile ("kick.wav");
        ASSERT_TRUE (held.replaceWithText ("first"));

        platform::AtomicFileWriter writer (held);
        // The bytes go to the writer's hidden file, and no name is claimed until publishAsNewFile
        // is called. The count leaves out the terminating zero.
        ASSERT_TRUE (writer.write ("second", 6));
        EXPECT_EQ (writer.publishAsNewFile (held), platform::ExclusiveCreateResult::alreadyExists);
        EXPECT_EQ (held.loadFileAsString(), "first");

        // The refusal above must not use up the writer: the same written bytes are published under
        // another name without being written again.
        const auto free = folder.getChildFile ("kick2.wav");
        EXPECT_EQ (writer.publishAsNewFile (free), platform::ExclusiveCreateResult::created);
        EXPECT_EQ (free.loadFileAsString(), "second");
        EXPECT_EQ (test::filesBelow (folder), juce::StringArray ({ "kick.wav", "kick2.wav" }));

        // A writer that never finishes leaves nothing.
        {
            platform::AtomicFileWriter abandoned (folder.getChildFile ("snare.wav"));
            EXPECT_TRUE (abandoned.write ("partial", 7));
        }
        // Leaving the scope ran the destructor with nothing published, so neither snare.wav nor
        // its hidden file may be listed.
        EXPECT_EQ (test::filesBelow (folder), juce::StringArray ({ "kick.wav", "kick2.wav" }));
    }

    // A copy is the bytes the file held when it was opened, read without an error, or nothing at all.
    TEST (PlatformAtomicWrite, ACopyWhoseReadFailsOrEndsEarlyLeavesNothing)
    {
        const auto folder = freshFolder ("copy");
        const auto source = folder.getChildFile ("kick.wav");
        const auto data = bytes (200000);
        ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));
        const auto lane = folder.getChildFile ("lane");
        ASSERT_TRUE (lane.createDirectory());

        // Gives the candidate name for each attempt. It holds lane by reference, so lane has to
        // outlive every call that uses it.
        const auto nameFor = [&lane] (int attempt)
        { return lane.getChildFile (platform::numberedFileName ("kick", ".wav", attempt, false, 255)); };

        for (const auto fault : { platform::ReadFault::error, platform::ReadFault::end })
        {
            // Fails before the first byte, part-way, and one byte before the end; the last would
            // pass unnoticed if a short read counted as the end of the file.
            for (const juce::int64 readable : { 0, 65536, 199999 })
            {
                const test::DiskThatFailsReadsAfter disk (readable, fault);
                // An empty File is the sign that no copy was made.
                EXPECT_EQ (platform::copyFileToFreeName (source, 10, nameFor), juce::File()) << readable;
                EXPECT_EQ (test::filesBelow (lane), juce::StringArray()) << readable;
            }
        }

        // Reads that stop exactly at the end give the whole file.
        {
            // The allowance equals the file's size; one byte less, as in the 199999 rounds, makes
            // the copy fail.
            const test::DiskThatFailsReadsAfter disk ((juce::int64) data.getSize(), platform::ReadFault::error);
            // Getting the plain name also shows that none of the six failed copies kept it
            // occupied.
            ASSERT_EQ (platform::copyFileToFreeName (source, 10, nameFor), lane.getChildFile ("kick.wav"));
        }

        juce::MemoryBlock copied, kept;
        ASSERT_TRUE (lane.getChildFile ("kick.wav").loadFileAsData (copied) && source.loadFileAsData (kept));
        EXPECT_EQ (copied, data);
        EXPECT_EQ (kept, data);
    }

    // Another program writes to the file, or saves a new version under its name, while it is copied:
    // the copy would hold bytes the file never held at once, or a file that is no longer there. No
    // copy is left, and the file keeps what the other program wrote.
    TEST (PlatformAtomicWrite, ACopyOfAFileThatChangesWhileReadLeavesNothing)
    {
        const auto folder = freshFolder ("changing");
        const auto source = folder.getChildFile ("kick.wav");
        const auto lane = folder.getChildFile ("lane");
        ASSERT_TRUE (lane.createDirectory());
        const auto data = bytes (200000);

        const auto nameFor = [&lane] (int attempt)
        { return lane.getChildFile (platform::numberedFileName ("kick", ".wav", attempt, false, 255)); };

        for (const auto change : test::allFileChanges)
        {
            // Restores the full content each round, since the previous change altered or replaced
            // the file. It comes before the observer is installed.
            ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));
            // Fires on the first read at 65536 or beyond, when the earlier part of the 200000
            // bytes has already been passed.
            const test::ChangeWhileRead other (source, 65536, change);

            EXPECT_EQ (platform::copyFileToFreeName (source, 10, nameFor), juce::File()) << test::describe (change);
            // Without this the round could pass for the wrong reason: if no read reached the
            // position, nothing was changed and the copy failed on other grounds.
            ASSERT_TRUE (other.changed);
            EXPECT_EQ (test::filesBelow (lane), juce::StringArray()) << test::describe (change);

            juce::MemoryBlock kept;
            // The expected content depends on the change: appending leaves 204096 bytes, replacing
            // leaves 4096, and rewriting keeps 200000 with the first 4096 zeroed.
            EXPECT_TRUE (source.loadFileAsData (kept) && kept == other.contentAfter) << test::describe (change);
        }
    }

    // The hidden name the bytes are written under fits the file system's limit wherever the name it
    // is written for does, keeping as much of that name as fits.
    TEST (PlatformAtomicWrite, TheHiddenNameFitsWhereverTheNameDoes)
    {
        const auto folder = freshFolder ("limits");
        const auto drum = test::utf8 ("\xf0\x9f\xa5\x81"); // four bytes

        for (const auto limit : { 14, 18, 30, 143, 255 })
        {
            const test::NameLimit fileSystem (limit);

            // One-byte letters, four-byte characters and bytes that aren't UTF-8: lengths must be
            // counted in bytes, cuts must not split a character, and invalid names must keep their
            // bytes.
            for (const auto& stem : { juce::String::repeatedString ("k", 300), juce::String::repeatedString (drum, 40), test::bytes (std::string (300, '\xe9')) })
            {
                const auto name = platform::numberedFileName (stem, ".wav", 1, false, limit);
                const auto nameBytes = platform::bytesOf (name);
                const auto target = folder.getChildFile (name);
                // A precondition for the rest: the hidden name is only promised to fit where the
                // target's name does.
                ASSERT_LE (nameBytes.size(), (size_t) limit);
                SCOPED_TRACE (juce::String (limit) + " bytes, " + juce::String ((int) nameBytes.size()) + "-byte name");

                platform::AtomicFileWriter writer (target);
                ASSERT_TRUE (writer.isOk());
                ASSERT_TRUE (writer.write ("x", 1));

                const auto hidden = test::filesBelow (folder);
                // The target doesn't exist yet and the previous round deleted its own, so the
                // single file listed is the writer's hidden one.
                ASSERT_EQ (hidden.size(), 1);
                const auto hiddenName = platform::bytesOf (hidden[0]);
                EXPECT_LE (hiddenName.size(), (size_t) limit);
                EXPECT_EQ (hiddenName.front(), '.');

                // Past the room for "." + 12 digits + ".tmp", the start of the name in whole characters.
                const auto nameRoom = std::max (limit - 18, 0);
                const auto expectedPart = platform::leadingCharacters (platform::firstCharacters (nameBytes, 32), (size_t) nameRoom);
                EXPECT_EQ (hiddenName.substr (1, expectedPart.size()), expectedPart);
                // The fixed parts take 1 + 12 + 4 = 17 bytes, and one more when part of the name
                // is present. At limit 30 that gives 12 + 18 = 30; at limit 14 the 17 bytes are
                // cut to 14.
                EXPECT_EQ (hiddenName.size(), std::min<size_t> ((size_t) limit, expectedPart.size() + (expectedPart.empty() ? 17 : 18)));

                ASSERT_TRUE (writer.replaceTarget());
                EXPECT_EQ (test::filesBelow (folder), juce::StringArray (name));
                // Empties the folder again for the next stem, which expects to find one file only.
                ASSERT_TRUE (target.deleteFile());
            }
        }
    }

    TEST (PlatformAtomicWrite, FoldersRacingForOneNameGetOneEach)
    {
        const auto parent = freshFolder ("folders");
        constexpr int threads = 8, foldersPerThread = 10;
        // The workers only count their failures; the main thread checks the total after joining
        // them.
        std::atomic<int> failures { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&, t]
                                  {
                                      // Each thread creates the shared parents too, as the first saves do.
                                      if (! platform::createFolderTolerantly (parent.getChildFile ("genre/substyle")))
                                          ++failures;

                                      for (int i = 0; i < foldersPerThread; ++i)
                                      {
                                          // The staging name is unique to the thread and round, so
                                          // the threads compete only for the final names.
                                          const auto staging = parent.getChildFile ("staging_" + juce::String (t) + "_" + juce::String (i));
                                          staging.getChildFile ("file.txt").create();

                                          auto placed = false;

                                          // The other folders can hold at most 79 of the 80 names,
                                          // so one is left for this folder. A taken name just
                                          // leads to the next number, while any other failure ends
                                          // the search and is counted.
                                          for (int n = 1; n <= threads * foldersPerThread && ! placed; ++n)
                                          {
                                              const auto result = platform::moveFolderToFreeName (staging, parent.getChildFile ("genre/substyle/name_" + juce::String (n)));
                                              placed = result == platform::ExclusiveCreateResult::created;

                                              if (result == platform::ExclusiveCreateResult::failed)
                                                  break;
                                          }

                                          if (! placed)
                                              ++failures;
                                      } });

        // Joined before the checks because the workers use parent and failures by reference and
        // may still be moving folders.
        for (auto& w : workers)
            w.join();

        EXPECT_EQ (failures.load(), 0);
        // Exactly 80 folders means no two moves ended up under one name.
        EXPECT_EQ (parent.getChildFile ("genre/substyle").getNumberOfChildFiles (juce::File::findDirectories), threads * foldersPerThread);
        EXPECT_EQ (test::filesBelow (parent).size(), threads * foldersPerThread) << "every folder kept its file";
    }

    TEST (PlatformAtomicWrite, AppendingNeverFollowsALinkNorWritesIntoAFolder)
    {
        const auto folder = freshFolder ("append");
        const auto elsewhere = folder.getChildFile ("elsewhere.txt");
        ASSERT_TRUE (elsewhere.replaceWithText ("kept"));
        const auto link = folder.getChildFile ("drag.log");
        // Makes drag.log a link to elsewhere.txt, so an append that followed it would alter the
        // other file.
        ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));

        EXPECT_FALSE (platform::appendToFile (link, "line\n", 5));
        EXPECT_EQ (elsewhere.loadFileAsString(), "kept");
        EXPECT_FALSE (platform::appendToFile (folder, "line\n", 5));

        // The first append has to create the file and the second has to add at its end, without
        // cutting off what is there.
        const auto log = folder.getChildFile ("real.log");
        EXPECT_TRUE (platform::appendToFile (log, "a\n", 2));
        EXPECT_TRUE (platform::appendToFile (log, "b\n", 2));
        EXPECT_EQ (log.loadFileAsString(), "a\nb\n");
    }
} // namespace dsg
