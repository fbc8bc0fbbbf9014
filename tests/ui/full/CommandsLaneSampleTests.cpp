/*
 * Drives the lane sample menu and the import of MIDI files into lanes through
 * EditorCommandController, without a real file dialog, message box or file manager. A test calls a
 * command, answers the recorded chooser request where one is opened, and then compares the
 * project, the commits, the log and the recorded boxes with what is expected. Commits stand for
 * changes handed back to the editor, so an empty commit list is the proof that a refused or
 * cancelled command wrote nothing. The import tests read real MIDI files that a helper generates,
 * so their note counts follow from four quarters to a bar.
 */
#include "CommandsTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace dsg::test
{
    namespace
    {
        // A one-track MIDI file at 960 ticks per quarter with a note on every quarter of `bars` bars.
        juce::File writeMidiFile (const juce::String& name, int bars, int noteNumber = 40)
        {
            // Event times here are plain ticks, so the 960 multiplier must stay equal to the ticks
            // per quarter set on the file. With 2 bars the loop makes 8 notes, the last one
            // starting at 7 * 960 = 6720.
            juce::MidiMessageSequence track;

            for (int quarter = 0; quarter < bars * 4; ++quarter)
            {
                // The cast picks the overload taking a 0 to 127 velocity; a bare int would be
                // ambiguous with the float one.
                track.addEvent (juce::MidiMessage::noteOn (1, noteNumber, static_cast<juce::uint8> (100)), quarter * 960.0);
                // Ending after 240 ticks, a quarter of the spacing, keeps repeated notes of the
                // same pitch from touching.
                track.addEvent (juce::MidiMessage::noteOff (1, noteNumber), quarter * 960.0 + 240.0);
            }

            track.updateMatchedPairs();
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (960);
            midi.addTrack (track);

            const auto file = platform::getDocumentsFolder().getChildFile (name);
            file.getParentDirectory().createDirectory();
            // A FileOutputStream opened on an existing file starts at its end, so a leftover from
            // an earlier run would be kept in front of the new data.
            file.deleteFile();
            juce::FileOutputStream out (file);
            midi.writeTo (out);
            // The stream is a local, so it is flushed and closed on the way out, before the caller
            // can read the file.
            return file;
        }
    } // namespace

    TEST (CommandsLaneSample, MenuHoldsLoadDeleteAndOpen)
    {
        const auto menu = EditorCommandController::buildLaneSampleMenu();
        std::vector<std::pair<int, juce::String>> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            // A separator is exempt from the enabled check; the other entries must be enabled and
            // unticked.
            EXPECT_TRUE (it.getItem().isSeparator || (it.getItem().isEnabled && ! it.getItem().isTicked));
            items.push_back ({ it.getItem().itemID, it.getItem().text });
        }

        // The third pair is the separator, which has id 0 and no text. The ids 1, 2 and 3 are the
        // same numbers the other tests pass to handleLaneSampleMenuResult, so menu and handler
        // have to change together.
        const std::vector<std::pair<int, juce::String>> expected { { 1, "Load new sample (.wav)" }, { 2, "Delete selected sample" }, { 0, {} }, { 3, "Open lane sample folder" } };
        EXPECT_EQ (items, expected);
    }

    TEST (CommandsLaneSample, LoadingAsksForAWavAndWritesBack)
    {
        CommandsFixture f;
        const auto kick = laneIdOfType (f.processor.project, LaneType::Kick);
        // The test does not create this file: what matters is that the chosen path reaches the
        // processor unchanged.
        const auto wav = f.documents().getChildFile ("kick.wav");

        f.commands.handleLaneSampleMenuResult (1, kick, nullptr, f.commit(), f.logger());
        // Asserted rather than expected, because the next lines index the first request.
        ASSERT_EQ (f.recording.choosers.requests.size(), 1u);
        EXPECT_EQ (f.recording.choosers.requests[0].title, "Select WAV sample");
        EXPECT_EQ (f.recording.choosers.requests[0].patterns, "*.wav");
        EXPECT_FALSE (f.recording.choosers.requests[0].saving);

        // Cancelling changes nothing and logs nothing.
        f.recording.choosers.answer ({});
        EXPECT_TRUE (f.processor.importedSamples.empty());
        EXPECT_TRUE (f.commits.empty());

        f.commands.handleLaneSampleMenuResult (1, kick, nullptr, f.commit(), f.logger());
        f.recording.choosers.answer (wav);
        // One entry after two requests shows that the cancelled one never got as far as the
        // processor.
        EXPECT_EQ (f.processor.importedSamples, std::vector<juce::File> { wav });
        EXPECT_EQ (f.commits.size(), 1u);
        EXPECT_TRUE (f.log.isEmpty());
        EXPECT_TRUE (f.recording.boxes.boxes.empty());
    }

    TEST (CommandsLaneSample, FailuresAreLoggedAndShown)
    {
        CommandsFixture f;
        const auto custom = f.addCustomLane();
        const auto snare = laneIdOfType (f.processor.project, LaneType::Snare);

        // A custom lane has no instrument track behind it, so the load is refused whatever the
        // file is.
        f.commands.loadLaneSample (custom, f.documents().getChildFile ("x.wav"), nullptr, f.commit(), f.logger());
        // The log line carries the name of the operation in front, while the box shows the bare
        // message under a fixed title.
        EXPECT_EQ (f.log, juce::StringArray ("importLaneSample error: Lane does not have a backing track."));
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].title, "Lane Sample");
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "Lane does not have a backing track.");

        // These two fields make the fake processor fail with a chosen text, which must then come
        // out in both the log and the box.
        f.processor.sampleSucceeds = false;
        f.processor.sampleError = "No selected sample to delete.";
        f.commands.handleLaneSampleMenuResult (2, snare, nullptr, f.commit(), f.logger());
        // Indexing a StringArray out of range gives an empty string, so a missing second entry
        // fails this comparison instead of crashing.
        EXPECT_EQ (f.log[1], "deleteSelectedLaneSample error: No selected sample to delete.");
        EXPECT_EQ (f.recording.boxes.boxes.back().message, "No selected sample to delete.");

        // Both still hand the processor's project back to the editor.
        EXPECT_EQ (f.commits.size(), 2u);
    }

    TEST (CommandsLaneSample, OpeningTheFolderCreatesItAndOpensOnlyAFolder)
    {
        CommandsFixture f;
        f.processor.sampleFolder = f.documents().getChildFile ("Samples").getChildFile ("Kick");
        // Removing any leftover first means the directory check below can pass only if the command
        // made the folder. Both Samples and Kick may be absent, so parents have to be created too.
        f.processor.sampleFolder.deleteRecursively();

        f.commands.handleLaneSampleMenuResult (3, laneIdOfType (f.processor.project, LaneType::Kick), nullptr, f.commit(), f.logger());
        EXPECT_TRUE (f.processor.sampleFolder.isDirectory());
        EXPECT_EQ (f.recording.shell.opened, std::vector<juce::File> { f.processor.sampleFolder });
        EXPECT_TRUE (f.recording.boxes.boxes.empty());

        // A lane without a folder says so; an empty path is never handed to the file manager.
        f.commands.openLaneSampleFolder (f.addCustomLane(), nullptr);
        // The count is still 1 from the Kick lane, so this call opened nothing.
        EXPECT_EQ (f.recording.shell.opened.size(), 1u);
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "This lane is not backed by an instrument track, so it has no sample folder.");

        // A folder that cannot be made is said too.
        f.documents().createDirectory();
        // An ordinary file is put where the parent folder would have to be, so creating Kick
        // beneath it must fail.
        const auto blocker = f.documents().getChildFile ("blocker");
        blocker.replaceWithText ("file");
        f.processor.sampleFolder = blocker.getChildFile ("Kick");
        f.commands.openLaneSampleFolder (laneIdOfType (f.processor.project, LaneType::Kick), nullptr);
        EXPECT_EQ (f.recording.shell.opened.size(), 1u);
        // Just the fixed start is compared; what follows the colon is left open.
        EXPECT_TRUE (f.recording.boxes.boxes.back().message.startsWith ("The lane sample folder could not be created:"));

        // A popup menu reports 0 when it is dismissed without a choice. The commit check after it
        // covers the whole test: opening a folder, whether it works or not, is not an edit of the
        // project.
        f.commands.handleLaneSampleMenuResult (0, laneIdOfType (f.processor.project, LaneType::Kick), nullptr, f.commit(), f.logger());
        EXPECT_TRUE (f.commits.empty());
    }

    //==============================================================================
    TEST (CommandsLaneImport, ImportsIntoTheSub808LaneFillingAllFourLists)
    {
        CommandsFixture f;
        const auto sub = laneIdOfType (f.processor.project, LaneType::Sub808);
        // Equal to the length of the file imported below, so no notice about a longer file is due
        // and the box list has to stay empty.
        f.processor.project.settings.bars = 2;

        f.commands.importMidiToLane (sub, nullptr, f.commit());
        ASSERT_EQ (f.recording.choosers.requests.size(), 1u);
        EXPECT_EQ (f.recording.choosers.requests[0].title, "Import MIDI to lane");
        EXPECT_EQ (f.recording.choosers.requests[0].patterns, "*.mid;*.midi");

        f.recording.choosers.answer (writeMidiFile ("bass.mid", 2, 40));
        ASSERT_EQ (f.commits.size(), 1u);
        const auto& track = *f.processor.project.firstTrackOfType (LaneType::Sub808);
        // 2 bars * 4 quarters = 8 notes, expected in the current and the base list, in both the
        // plain and the 808 form.
        EXPECT_EQ (track.notes.size(), 8u);
        EXPECT_EQ (track.baseNotes.size(), 8u);
        EXPECT_EQ (track.sub808Notes.size(), 8u);
        EXPECT_EQ (track.sub808BaseNotes.size(), 8u);
        EXPECT_EQ (track.sub808Notes[0].pitch, 40);
        EXPECT_TRUE (f.recording.boxes.boxes.empty());

        // A drum lane leaves its 808 lists alone; a second import replaces the first.
        auto& kick = trackOfType (f.processor.project, LaneType::Kick);
        // One marker entry is planted here; finding exactly one at the end shows that neither
        // import cleared or refilled the list.
        kick.sub808Notes = { Sub808NoteEvent {} };
        const auto kickId = laneIdOfType (f.processor.project, LaneType::Kick);
        // Importing by path skips the chooser. The first file has 4 notes and the second 8, so
        // replacing leaves 8 where appending would leave 12.
        f.commands.importMidiFileToLane (kickId, writeMidiFile ("one.mid", 1), nullptr, f.commit());
        f.commands.importMidiFileToLane (kickId, writeMidiFile ("two.mid", 2), nullptr, f.commit());
        // Looked up again instead of reusing the reference taken before the two imports, which may
        // have replaced the track data.
        const auto& kickAfter = *f.processor.project.firstTrackOfType (LaneType::Kick);
        EXPECT_EQ (kickAfter.notes.size(), 8u);
        EXPECT_EQ (kickAfter.baseNotes.size(), 8u);
        EXPECT_EQ (kickAfter.sub808Notes.size(), 1u);
    }

    TEST (CommandsLaneImport, TheUserIsToldToRaiseBarsOrWhatWasLeftOut)
    {
        // A longer file is written whole and the user told to raise Bars; notes left out are named even
        // when the rest fits the pattern.
        const struct
        {
            // In the first row 4 bars give 16 notes, and all are stored although the pattern shows
            // 2 bars. In the second row 20 bars give 80 notes: the 64 that start within 16 bars
            // are kept, and the other 80 - 64 = 16 are reported as left out.
            int bars;
            const char* name;
            int fileBars;
            size_t notesHeld;
            const char* message;
        } rows[] = {
            { 2, "long.mid", 4, 16, "Imported 16 MIDI notes from long.mid\n\nImported MIDI is longer than the current pattern. Increase Bars to at least 4 to view the full lane." },
            { 16, "twenty.mid", 20, 64, "Imported 64 MIDI notes from twenty.mid; 16 notes starting after bar 16 were left out." },
        };

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.name);
            // A new fixture for each row keeps the box count at one and the Kick lane free of the
            // previous row's notes.
            CommandsFixture f;
            f.processor.project.settings.bars = row.bars;
            const auto kick = laneIdOfType (f.processor.project, LaneType::Kick);

            f.commands.importMidiFileToLane (kick, writeMidiFile (row.name, row.fileBars), nullptr, f.commit());
            EXPECT_EQ (f.processor.project.firstTrackOfType (LaneType::Kick)->notes.size(), row.notesHeld);
            // The import advises raising Bars but must not change the setting itself.
            EXPECT_EQ (f.processor.project.settings.bars, row.bars);

            ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
            const auto& box = f.recording.boxes.boxes[0];
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::InfoIcon);
            EXPECT_EQ (box.title, "Lane Import");
            EXPECT_EQ (box.message, row.message);
        }
    }

    TEST (CommandsLaneImport, RefusalsSayWhyAndWriteNothing)
    {
        CommandsFixture f;
        const auto custom = f.addCustomLane();
        const auto kick = laneIdOfType (f.processor.project, LaneType::Kick);
        f.documents().createDirectory();
        const auto text = f.documents().getChildFile ("notes.txt");
        text.replaceWithText ("no midi");

        // The order of the four refused imports matters, as the messages are matched below by
        // index.
        f.commands.importMidiFileToLane (custom, writeMidiFile ("fine.mid", 1), nullptr, f.commit());
        // The text file exists, so its refusal is about the extension. The next call has a proper
        // extension but no file, which takes it to the existence check.
        f.commands.importMidiFileToLane (kick, text, nullptr, f.commit());
        f.commands.importMidiFileToLane (kick, f.documents().getChildFile ("missing.mid"), nullptr, f.commit());

        // A layout lane whose track is gone.
        f.processor.project.tracks.erase (std::remove_if (f.processor.project.tracks.begin(), f.processor.project.tracks.end(), [] (const LaneTrack& t)
                                                          { return t.type == LaneType::Kick; }),
                                          f.processor.project.tracks.end());
        // Erasing straight from the track list leaves the lane in the layout, so the id is still
        // known and the refusal differs from the one for a custom lane. The file is valid, leaving
        // the lost track as the reason.
        f.commands.importMidiFileToLane (kick, writeMidiFile ("fine.mid", 1), nullptr, f.commit());

        EXPECT_TRUE (f.commits.empty());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 4u);
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "This lane is not backed by an instrument track, so MIDI import is unavailable.");
        EXPECT_EQ (f.recording.boxes.boxes[1].message, "Select a .mid or .midi file.");
        EXPECT_EQ (f.recording.boxes.boxes[2].message, "MIDI file does not exist.");
        EXPECT_EQ (f.recording.boxes.boxes[3].message, "Lane track state could not be resolved for MIDI import.");

        for (const auto& box : f.recording.boxes.boxes)
        {
            EXPECT_EQ (box.title, "Lane Import");
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        }
    }

    TEST (CommandsLaneImport, ACancelledChooserOrAClosedEditorDoesNothing)
    {
        // Built by hand instead of through the fixture so that the controller can be destroyed
        // halfway. The processor and the ports are declared first and so outlive it.
        FakeCommandProcessor processor;
        RecordingEditorPorts recording;
        auto commands = std::make_unique<EditorCommandController> (processor, recording.ports());
        int commits = 0;
        const auto commit = [&commits] (const PatternProject&, const PatternProject&)
        { ++commits; };
        const auto kick = laneIdOfType (processor.project, LaneType::Kick);

        commands->importMidiToLane (kick, nullptr, commit);
        recording.choosers.answer ({});
        commands->importMidiToLane (kick, nullptr, commit);
        // Destroys the controller while its second chooser is still unanswered, as when the editor
        // is closed under an open dialog. The late answer then runs a callback whose owner is
        // gone, and it must neither touch the controller nor commit.
        commands.reset();
        // A valid file is given, so an import that went ahead would show up in the commit count.
        recording.choosers.answer (writeMidiFile ("late.mid", 1));

        EXPECT_EQ (commits, 0);
        EXPECT_TRUE (recording.boxes.boxes.empty());
    }
} // namespace dsg::test
