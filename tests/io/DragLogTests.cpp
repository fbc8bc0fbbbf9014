/*
 * Pins down the drag log's line format, the naming of temporary MIDI files, and the log lines and
 * files that the processor's exports produce. A fixed clock and a chosen starting counter make
 * names and lines predictable, so the tests compare them as exact text. The tests work in the
 * application folder, where the log and the temporary MIDI folder lie. The failure cases check
 * both the returned file and what is left on disk.
 */
#include <gtest/gtest.h>

#include "../processor/ProcessorTestSupport.h"

#include "io/DragLog.h"
#include "io/midi/TempMidiFiles.h"
#include "platform/AppFolder.h"
#include "platform/FileWriteFaults.h"

namespace dsg
{
    namespace
    {
        constexpr juce::int64 fixedMillis = 1700000000123;

        // A fixed clock and counter for the test; both are restored afterwards, and the log starts empty.
        struct FixedClock
        {
            // Deleting the log here means that the log holds only what is appended after this
            // object is built, so the export tests build it after their processor is set up.
            explicit FixedClock (std::uint32_t counter = 0)
            {
                setExportClockForTesting ([]
                                          { return fixedMillis; });
                setTempFileCounterForTesting (counter);
                dragLogPath().deleteFile();
            }

            ~FixedClock() { setExportClockForTesting ({}); }
        };

        using Lines = std::vector<juce::String>;

        Lines logLines()
        {
            juce::StringArray lines;
            lines.addLines (dragLogPath().loadFileAsString());
            // With false, only lines of no length are dropped; a line of blanks stays and makes
            // the comparison fail.
            lines.removeEmptyStrings (false);
            return { lines.begin(), lines.end() };
        }

        juce::String line (const char* tag, const juce::String& message)
        {
            // The tag brings its own separators, so the parts are simply joined: "1700000000123 |
            // SERVICE | third".
            return juce::String (fixedMillis) + tag + message;
        }

        juce::File tempMidiFolder()
        {
            // The path is worked out anew on each call, so it follows an override of the
            // application folder.
            return platform::getAppFolder().getChildFile (platform::tempMidiFolderName);
        }

        // Points the application folder elsewhere for the test's lifetime.
        struct AppFolderOverride
        {
            explicit AppFolderOverride (juce::File folder) { platform::setAppFolderOverride (std::move (folder)); }
            ~AppFolderOverride() { platform::setAppFolderOverride (saved); }
            // Initialised before the constructor's body runs, so it holds the folder in use before
            // the override, which the destructor puts back.
            juce::File saved = platform::getAppFolder();
        };
    } // namespace

    TEST (DragLog, LinesCarryTimeTagAndTheMessageWithControlCharactersWrittenOut)
    {
        const struct
        {
            const char* message;
            const char* logged;
        } rows[] = {
            { "plain text", "plain text" },
            { "lane=evil\n123 | PROCESSOR | forged", "lane=evil\\n123 | PROCESSOR | forged" },
            { "a\r\nb", "a\\x0D\\nb" },
            { "tab\there", "tab\\x09here" },
            { "bell\x07 del\x7f", "bell\\x07 del\\x7F" },
            { "C:\\Users\\x.mid", "C:\\Users\\x.mid" },
        };

        // A newline becomes \n and other control characters become \x with two hex digits, so a
        // message cannot start a second log line. Backslashes are not doubled, as the Windows path
        // shows, so the written form cannot always be turned back into the original.
        for (const auto& row : rows)
            EXPECT_EQ (formatLogLine (42, processorLogTag, row.message), juce::String ("42 | PROCESSOR | ") + row.logged + "\n") << row.message;

        // Control characters beyond ASCII too; other text stays as it is.
        EXPECT_EQ (escapeLogMessage (juce::String::fromUTF8 ("caf\xc3\xa9 \xc2\x85")), juce::String::fromUTF8 ("caf\xc3\xa9 \\x85"));

        const FixedClock clock;
        appendLogLine (processorLogTag, "first\nsecond");
        appendServiceLog ("third");
        // Two appends give exactly two lines in one file, although the first message holds a
        // newline.
        EXPECT_EQ (dragLogPath().loadFileAsString(),
                   juce::String (fixedMillis) + " | PROCESSOR | first\\nsecond\n" + juce::String (fixedMillis) + " | SERVICE | third\n");
        EXPECT_EQ (serviceLogFile(), dragLogPath());
        EXPECT_EQ (dragLogPath(), platform::getAppFolder().getChildFile ("Logs").getChildFile ("drag.log"));
    }

    TEST (DragLogTempFiles, NamesCarryClockAndCounterAndAHeldNameTakesTheNextSuffix)
    {
        const FixedClock clock;

        const auto first = createTempFile (tempTrackPrefix);
        // The counter is shared by the prefixes: the track file took 0, so the pattern file gets
        // 1.
        const auto second = createTempFile (tempPatternPrefix);
        EXPECT_EQ (first, tempMidiFolder().getChildFile ("DustgrooveTrack_1700000000123_0.mid"));
        EXPECT_EQ (second, tempMidiFolder().getChildFile ("DustgroovePattern_1700000000123_1.mid"));
        EXPECT_TRUE (first.existsAsFile()); // the name is taken at once, as an empty file
        EXPECT_EQ (first.getSize(), 0);

        // A leftover of the same name (a file, a folder or a dangling link) makes the new one take "_2", then "_3".
        tempMidiFolder().getChildFile ("P_1700000000123_2.mid").create();
        tempMidiFolder().getChildFile ("P_1700000000123_3.mid").createDirectory();
        // The link's target does not exist, so a check that follows links would take this name for
        // free. It has to count as held too.
        juce::File::createSymbolicLink (tempMidiFolder().getChildFile ("P_1700000000123_3_2.mid"), first.getSiblingFile ("nowhere").getFullPathName(), false);
        EXPECT_EQ (createTempFile ("P"), tempMidiFolder().getChildFile ("P_1700000000123_2_2.mid"));
        // The counter is now 3. The folder holds "_3" and the link holds "_3_2", so the first free
        // name ends in "_3_3".
        EXPECT_EQ (createTempFile ("P"), tempMidiFolder().getChildFile ("P_1700000000123_3_3.mid"));

        // A prefix never leads out of the folder.
        EXPECT_EQ (createTempFile ("../../escape").getParentDirectory(), tempMidiFolder());
    }

    TEST (DragLogTempFiles, AFullDiskGivesNoFileAndLeavesNothingBehind)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());
        // Made beforehand, so the folder is already there when room runs out and can be listed
        // afterwards.
        tempMidiFolder().createDirectory();

        {
            const test::DiskWithRoomFor disk (20);
            EXPECT_EQ (processor.createTemporaryFullPatternMidiFile(), juce::File());
        }

        // A temporary name is taken by creating an empty file, so a failed export has to remove
        // that file as well.
        EXPECT_EQ (test::filesBelow (tempMidiFolder()), juce::StringArray());
        // The limit ended with the block above; the same processor can export again, so the
        // failure does not stick.
        EXPECT_TRUE (isExistingFile (processor.createTemporaryFullPatternMidiFile()));
    }

    TEST (DragLogExport, ALaneDragLogsEveryStepInOrderAndWritesTheLane)
    {
        DustgrooveGeneratorAudioProcessor processor;
        auto project = test::emptyProject();
        test::addNote (project, LaneType::Snare, 4);
        test::addNote (project, LaneType::Snare, 12);
        // A note outside the exported lane, there to show that it is left out of the file.
        test::addNote (project, LaneType::Kick, 0);
        ProcessorTestAccess::setProject (processor, project);

        // Starting the counter at 5 gives the lane file "_5" and the pattern file further down
        // "_6".
        const FixedClock clock (5);
        const auto file = processor.createTemporaryLaneMidiFile (registryLaneId (LaneType::Snare));
        ASSERT_EQ (file, tempMidiFolder().getChildFile ("DustgrooveTrack_1700000000123_5.mid"));

        const auto path = file.getFullPathName();
        // The whole list is compared, so a missing, extra or reordered line fails. The processor's
        // lines enclose the service's, and the lane id is logged as its track number, 2.
        EXPECT_EQ (logLines(),
                   Lines ({ line (processorLogTag, "createTemporaryTrackMidiFile begin track=2"),
                            line (processorLogTag, "createTemporaryTrackMidiFile snapshot tracks=11 track=2"),
                            line (serviceLogTag, "exportTemp pre-createTempFile prefix=DustgrooveTrack"),
                            line (serviceLogTag, "exportTemp post-createTempFile prefix=DustgrooveTrack file=" + path),
                            line (serviceLogTag, "exportTemp done ok=1 fileExists=1"),
                            line (processorLogTag, "createTemporaryTrackMidiFile done exists=1 track=2 path=" + path) }));

        juce::FileInputStream in (file);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        ASSERT_EQ (midi.getNumTracks(), 1);
        // Each note is an on and an off event: 2 x 2 + 1 end event = 5. With the kick note it
        // would be 7.
        EXPECT_EQ (midi.getTrack (0)->getNumEvents(), 5); // two notes and the end of the track

        // Empties the log so that the next comparison sees only the pattern export; the clock and
        // the counter carry on.
        dragLogPath().deleteFile();
        const auto full = processor.createTemporaryFullPatternMidiFile();
        EXPECT_EQ (full.getFileName(), "DustgroovePattern_1700000000123_6.mid");
        EXPECT_EQ (logLines(),
                   Lines ({ line (processorLogTag, "createTemporaryFullPatternMidiFile begin"),
                            line (processorLogTag, "createTemporaryFullPatternMidiFile snapshot tracks=11"),
                            line (serviceLogTag, "exportTemp pre-createTempFile prefix=DustgroovePattern"),
                            line (serviceLogTag, "exportTemp post-createTempFile prefix=DustgroovePattern file=" + full.getFullPathName()),
                            line (serviceLogTag, "exportTemp done ok=1 fileExists=1"),
                            line (processorLogTag, "createTemporaryFullPatternMidiFile done exists=1 path=" + full.getFullPathName()) }));
    }

    TEST (DragLogExport, ExportsToAChosenPathLogBothStepsAndAFailureLeavesTheTargetIntact)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());
        const FixedClock clock;
        const auto folder = platform::getAppFolder().getChildFile ("exports");
        folder.createDirectory();

        const auto lane = folder.getChildFile ("lane.mid");
        // Exporting by lane id logs the same exportTrackToFile lines as exporting by lane type
        // does below.
        EXPECT_TRUE (processor.exportLaneToFile (registryLaneId (LaneType::Kick), lane));
        EXPECT_TRUE (processor.exportFullPatternToFile (folder.getChildFile ("full.mid")));

        // The target is a folder holding a file: the write fails and the folder stays as it was.
        const auto occupied = folder.getChildFile ("occupied.mid");
        // Creating the file also creates its missing parent, which makes "occupied.mid" a folder
        // that is not empty.
        occupied.getChildFile ("keep.txt").create();
        EXPECT_FALSE (processor.exportTrackToFile (LaneType::Kick, occupied));
        EXPECT_TRUE (occupied.getChildFile ("keep.txt").existsAsFile());
        // The search does not go into subfolders and counts files only: lane.mid and full.mid. The
        // folder occupied.mid and its keep.txt are not counted.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2); // no temporary left behind

        // Exports to a chosen path take no temporary name, so no service lines appear. The failed
        // export still logs its closing line, with ok=0.
        EXPECT_EQ (logLines(),
                   Lines ({ line (processorLogTag, "exportTrackToFile begin track=4 file=" + lane.getFullPathName()),
                            line (processorLogTag, "exportTrackToFile done ok=1 track=4"),
                            line (processorLogTag, "exportFullPatternToFile begin file=" + folder.getChildFile ("full.mid").getFullPathName()),
                            line (processorLogTag, "exportFullPatternToFile done ok=1"),
                            line (processorLogTag, "exportTrackToFile begin track=4 file=" + occupied.getFullPathName()),
                            line (processorLogTag, "exportTrackToFile done ok=0 track=4") }));
    }

    TEST (DragLogExport, WithoutAnApplicationFolderNothingIsWrittenAnywhere)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());

        // The path has to be taken before the override below, while there still is an application
        // folder.
        const auto workingFolder = platform::getAppFolder().getChildFile ("cwd");
        workingFolder.createDirectory();
        const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
        // A file name used without a folder in front would land in the working directory, so an
        // empty one is set up to catch stray files.
        workingFolder.setAsCurrentWorkingDirectory();

        {
            const AppFolderOverride noFolder { juce::File() };
            EXPECT_EQ (processor.createTemporaryFullPatternMidiFile(), juce::File());
            EXPECT_EQ (createTempFile (tempTrackPrefix), juce::File());
            EXPECT_EQ (processor.dragLogFile(), juce::File());
        }

        // The working directory belongs to the whole process, so it is put back before the check,
        // which uses an absolute path.
        previousWorkingFolder.setAsCurrentWorkingDirectory();
        // Folders count as well as files, so a stray "Logs" folder would also be noticed.
        EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    TEST (DragLogExport, ATempFolderThatCannotBeMadeGivesNoFileAndSaysSo)
    {
        DustgrooveGeneratorAudioProcessor processor;
        ProcessorTestAccess::setProject (processor, test::emptyProject());
        const FixedClock clock;

        // The folder has to go first, because create() does nothing when something already exists
        // at the path.
        tempMidiFolder().deleteRecursively();
        tempMidiFolder().create(); // a file where the folder should be

        EXPECT_EQ (processor.createTemporaryTrackMidiFile (LaneType::Kick), juce::File());
        // The service logs all its steps even without a file: the path after "file=" is empty, and
        // ok=0 and exists=0 report the failure.
        EXPECT_EQ (logLines(),
                   Lines ({ line (processorLogTag, "createTemporaryTrackMidiFile begin track=4"),
                            line (processorLogTag, "createTemporaryTrackMidiFile snapshot tracks=11 track=4"),
                            line (serviceLogTag, "exportTemp pre-createTempFile prefix=DustgrooveTrack"),
                            line (serviceLogTag, "exportTemp post-createTempFile prefix=DustgrooveTrack file="),
                            line (serviceLogTag, "exportTemp done ok=0 fileExists=0"),
                            line (processorLogTag, "createTemporaryTrackMidiFile done exists=0 track=4 path=") }));
    }
} // namespace dsg
