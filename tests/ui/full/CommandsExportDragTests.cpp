/*
 * Checks the editor's MIDI export and drag commands, and the merging of lane orders, mostly
 * against a fake processor and ports that record requests instead of opening dialogs. An export
 * command leaves a chooser request, the test answers it, and the controller then exports, asks
 * about replacing, or shows a message. A drag command gets a temporary file from the processor and
 * hands it to the drag port or reveals it through the shell port, logging its steps. One test runs
 * the full processor and reads the real drag log from disk.
 */
#include "CommandsTestSupport.h"

#include "io/DragLog.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"

namespace dsg::test
{
    namespace
    {
        juce::File makeFile (const juce::File& folder, const juce::String& name)
        {
            // The folder may have been deleted by the test, so it is created before the file is
            // written.
            folder.createDirectory();
            const auto file = folder.getChildFile (name);
            file.replaceWithText ("x");
            return file;
        }

        // The lines of drag.log without their time stamps.
        juce::StringArray dragLogMessages()
        {
            juce::StringArray lines;
            lines.addLines (dragLogPath().loadFileAsString());
            lines.removeEmptyStrings();

            // Only the text up to the first separator is cut, so a tag survives: "12 | PROCESSOR |
            // begin" becomes "PROCESSOR | begin". A line without a separator becomes empty but
            // still counts, because empty lines were removed before this step.
            for (auto& line : lines)
                line = line.fromFirstOccurrenceOf (" | ", false, false);

            return lines;
        }
    } // namespace

    TEST (CommandsExport, ProposesTheFirstFreeNameInTheDocumentsFolder)
    {
        CommandsFixture f;
        const auto docs = f.documents();
        // With the folder gone no name is taken, so the first proposal is the bare name.
        docs.deleteRecursively();

        EXPECT_EQ (EditorCommandController::proposeExportFile (docs, "Vork_Full", ".mid").getFileName(), "Vork_Full.mid");
        makeFile (docs, "Vork_Full.mid");
        // Numbering starts at (2), since the bare name counts as the first; with both files
        // present the export below proposes (3).
        EXPECT_EQ (EditorCommandController::proposeExportFile (docs, "Vork_Full", ".mid").getFileName(), "Vork_Full(2).mid");
        makeFile (docs, "Vork_Full(2).mid");

        f.commands.exportFullPatternMidi();
        ASSERT_EQ (f.recording.choosers.requests.size(), 1u);
        const auto& request = f.recording.choosers.requests[0];
        EXPECT_EQ (request.title, "Export full pattern MIDI");
        EXPECT_EQ (request.initialLocation, docs.getChildFile ("Vork_Full(3).mid"));
        EXPECT_EQ (request.patterns, "*.mid");
        EXPECT_TRUE (request.saving);

        // Without a Documents folder there is no proposal rather than a path in the working directory.
        EXPECT_EQ (EditorCommandController::proposeExportFile ({}, "Vork_Full", ".mid"), juce::File());
    }

    TEST (CommandsExport, WritesTheChosenFileAndTellsWhenItCannot)
    {
        CommandsFixture f;
        const auto target = f.documents().getChildFile ("pattern.mid");

        f.commands.exportFullPatternMidi();
        // Nothing exists at the target, so the answer leads straight to the export without a
        // question about replacing.
        f.recording.choosers.answer (target);
        ASSERT_EQ (f.processor.fullExports.size(), 1u);
        EXPECT_EQ (f.processor.fullExports[0], target);
        EXPECT_TRUE (f.recording.boxes.boxes.empty());

        // From here the fake processor reports failure, yet it still records the attempt, so the
        // lane export is counted although a warning follows.
        f.processor.exportSucceeds = false;
        const auto lane = laneIdOfType (f.processor.project, LaneType::Kick);
        f.commands.exportTrackMidi (lane);
        EXPECT_EQ (f.recording.choosers.requests.back().title, "Export track MIDI");
        EXPECT_EQ (f.recording.choosers.requests.back().initialLocation.getFileName(), "Vork_Track.mid");
        f.recording.choosers.answer (target.getSiblingFile ("kick.mid"));

        ASSERT_EQ (f.processor.laneExports.size(), 1u);
        EXPECT_EQ (f.processor.laneExports[0].first, lane);
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (f.recording.boxes.boxes[0].message.startsWith ("The MIDI file could not be written:"));
    }

    TEST (CommandsExport, AsksBeforeReplacingAnExistingFile)
    {
        CommandsFixture f;
        const auto existing = makeFile (f.documents(), "mine.mid");

        // Refusal comes first because it must leave the list of exports empty for the second
        // round, which asks the same question about the same file.
        for (const auto replace : { false, true })
        {
            f.commands.exportFullPatternMidi();
            f.recording.choosers.answer (existing);
            ASSERT_EQ (f.recording.boxes.pendingAnswers.size(), 1u);
            EXPECT_EQ (f.recording.boxes.boxes.back().message, "\"mine.mid\" already exists. Do you want to replace it?");
            EXPECT_EQ (f.recording.boxes.boxes.back().okText, "Replace");
            // Choosing the file is not enough: nothing is exported while the question is still
            // open.
            EXPECT_TRUE (f.processor.fullExports.empty());

            f.recording.boxes.answer (replace);
            EXPECT_EQ (f.processor.fullExports.size(), replace ? 1u : 0u);
        }
    }

    TEST (CommandsExport, CancelledOrOrphanedDialogsDoNothing)
    {
        FakeCommandProcessor processor;
        RecordingEditorPorts recording;
        // Held by pointer so that the test can destroy the controller while a chooser is open. The
        // processor and the ports are declared first and outlive it.
        auto commands = std::make_unique<EditorCommandController> (processor, recording.ports());

        commands->exportFullPatternMidi();
        // An empty file is how a cancelled chooser answers.
        recording.choosers.answer ({});
        EXPECT_TRUE (processor.fullExports.empty());

        commands->exportFullPatternMidi();
        commands.reset();
        // The chooser's callback runs after its controller has gone, so it must notice this and
        // neither export nor show a message.
        recording.choosers.answer (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("late.mid"));
        EXPECT_TRUE (processor.fullExports.empty());
        EXPECT_TRUE (recording.boxes.boxes.empty());
    }

    TEST (CommandsExport, ALaneWithoutAnInstrumentTrackIsRefusedBeforeAnyDialog)
    {
        CommandsFixture f;
        const auto custom = f.addCustomLane();

        f.commands.exportTrackMidi (custom);
        // The refusal comes before the chooser, so the user never picks a file name for an export
        // that cannot happen.
        EXPECT_TRUE (f.recording.choosers.requests.empty());
        EXPECT_TRUE (f.processor.laneExports.empty());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "This lane is not backed by an instrument track, so it has no MIDI to export.");
    }

    TEST (CommandsExport, LoopWavSaysItIsNotAvailableAndWritesNothing)
    {
        CommandsFixture f;
        f.commands.exportLoopWav (f.logger());

        EXPECT_TRUE (f.recording.choosers.requests.empty());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].title, "Export Loop WAV");
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "Loop WAV export is not available yet.");
        // The command leaves exactly one log line, so a request for this export can still be
        // traced in the log.
        EXPECT_EQ (f.log, juce::StringArray ("exportLoopWav not available"));
        EXPECT_FALSE (f.documents().getChildFile ("Vork_Loop.wav").exists());
    }

    //==============================================================================
    TEST (CommandsDrag, AClickRevealsTheTemporaryFile)
    {
        CommandsFixture f;
        f.processor.temporaryFile = makeFile (f.documents(), "temp.mid");

        f.commands.dragFullPatternTempMidi (f.logger());
        // The click is logged before the file is fetched and the reveal after it, so the log shows
        // how far a command got.
        EXPECT_EQ (f.log, lines ({ "dragFullPatternTempMidi click", "dragFullPatternTempMidi reveal " + f.processor.temporaryFile.getFullPathName() }));
        ASSERT_EQ (f.recording.shell.revealed.size(), 1u);
        EXPECT_EQ (f.recording.shell.revealed[0], f.processor.temporaryFile);

        // A file manager that cannot be opened is said, with where the file is.
        f.recording.shell.succeeds = false;
        // The fake hands out the same temporary file for the snare lane, so only the failing shell
        // differs from the first click.
        f.commands.dragTrackTempMidi (laneIdOfType (f.processor.project, LaneType::Snare), f.logger());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_TRUE (f.recording.boxes.boxes[0].message.contains (f.processor.temporaryFile.getFullPathName()));
    }

    TEST (CommandsDrag, ALaneWithoutAFileLogsAndSaysWhy)
    {
        CommandsFixture f;
        f.processor.temporaryFile = makeFile (f.documents(), "temp.mid");
        const auto custom = f.addCustomLane();

        // A usable temporary file is set, so it is the lane, not the file, that causes the
        // refusal, and the message names that reason.
        f.commands.dragTrackTempMidi (custom, f.logger());
        EXPECT_EQ (f.log, lines ({ "dragTrackTempMidi click lane=" + custom, "dragTrackTempMidi no file lane=" + custom }));
        EXPECT_TRUE (f.recording.shell.revealed.empty());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        EXPECT_EQ (f.recording.boxes.boxes[0].message, "This lane is not backed by an instrument track, so it has no MIDI to drag.");

        // A folder where the file should be counts as no file.
        f.log.clear();
        // The folder exists on disk, so a plain check for existence would accept it; only a check
        // for a regular file turns it down.
        f.processor.temporaryFile = f.documents();
        f.commands.dragFullPatternExternal (f.logger());
        EXPECT_EQ (f.log, lines ({ "dragFullPatternExternal gesture start", "dragFullPatternExternal no file" }));
        // The drag port is never reached without a file to give it.
        EXPECT_TRUE (f.recording.drag.draggedFiles.empty());
        EXPECT_EQ (f.recording.boxes.boxes.back().message, "The temporary MIDI file could not be written.");
    }

    TEST (CommandsDrag, ARefusedOrFailingDragRevealsTheFileInstead)
    {
        CommandsFixture f;
        f.processor.temporaryFile = makeFile (f.documents(), "temp.mid");
        const auto lane = laneIdOfType (f.processor.project, LaneType::Kick);

        f.recording.drag.outcome = RecordingExternalDrag::Outcome::refused;
        f.commands.dragTrackExternal (lane, f.logger());
        // A refused drag still reaches the port and is logged with started=0; the reveal then
        // gives the user another way to the file.
        EXPECT_EQ (f.log, lines ({ "dragTrackExternal gesture start lane=" + lane, "dragTrackExternal performExternalDragDropOfFiles started=0 lane=" + lane }));
        EXPECT_EQ (f.recording.shell.revealed.size(), 1u);
        ASSERT_EQ (f.recording.drag.draggedFiles.size(), 1u);
        EXPECT_EQ (f.recording.drag.draggedFiles[0], juce::StringArray (f.processor.temporaryFile.getFullPathName()));
        // The file is offered for copying only, so a drop target may not move it away.
        EXPECT_FALSE (f.recording.drag.movable[0]);

        f.log.clear();
        f.recording.drag.outcome = RecordingExternalDrag::Outcome::throws;
        f.commands.dragFullPatternExternal (f.logger());
        // The exception ends inside the command, and its log line takes the place of the started
        // line.
        EXPECT_EQ (f.log, lines ({ "dragFullPatternExternal gesture start", "dragFullPatternExternal exception fallback reveal" }));
        // The count runs over both drags, one reveal for each.
        EXPECT_EQ (f.recording.shell.revealed.size(), 2u);
    }

    // The whole road of a drag of the pattern in the full editor: its own untagged lines around the
    // processor's and the export service's, and the end line once the drop has finished, written
    // through the drag's own copy of the log after the controller has gone.
    TEST (CommandsDrag, DragLogHoldsTheStepsInOrder)
    {
        DustgrooveGeneratorAudioProcessor processor;
        RecordingEditorPorts recording;
        auto commands = std::make_unique<EditorCommandController> (processor, recording.ports());
        // The log is appended to on disk, so an older one has to go before lines can be checked by
        // their index.
        dragLogPath().deleteFile();

        commands->dragFullPatternExternal (&appendDragLog);
        // The port keeps the finish callback until the test calls it, which lets the controller be
        // destroyed in between.
        ASSERT_EQ (recording.drag.finishCallbacks.size(), 1u);
        commands.reset();
        recording.drag.finishCallbacks[0]();

        const auto lines = dragLogMessages();
        // Five lines are checked by position, two from the front and three from the back; a sixth
        // guarantees that the loop below has at least one line to check. It is an assertion
        // because the indexing relies on it.
        ASSERT_GE (lines.size(), 6);
        EXPECT_EQ (lines[0], "dragFullPatternExternal gesture start");
        EXPECT_EQ (lines[1], "PROCESSOR | createTemporaryFullPatternMidiFile begin");
        EXPECT_TRUE (lines[lines.size() - 3].startsWith ("PROCESSOR | createTemporaryFullPatternMidiFile done exists=1"));
        EXPECT_EQ (lines[lines.size() - 2], "dragFullPatternExternal performExternalDragDropOfFiles started=1");
        EXPECT_EQ (lines[lines.size() - 1], "dragFullPatternExternal callback end");

        // The lines between "begin" and "done" may vary in number and wording, so only their tags
        // are checked. With six lines in all this covers index 2 alone.
        for (int i = 2; i < lines.size() - 3; ++i)
            EXPECT_TRUE (lines[i].startsWith ("PROCESSOR | ") || lines[i].startsWith ("SERVICE | ")) << lines[i];

        // Untagged lines are "<ms> | message", and a line break in a message cannot start a line.
        appendDragLog ("two\r\nlines");
        // The message with a line break adds one line to the log; if the break were written as it
        // is, the count would rise by two.
        EXPECT_EQ (dragLogMessages().size(), lines.size() + 1);
    }

    TEST (CommandsLaneOrder, EffectiveOrderPutsTheEditorsOrderFirst)
    {
        PatternProject project;
        for (const auto* name : { "a", "b", "c" })
        {
            RuntimeLaneLayoutEntry entry;
            entry.laneId = name;
            entry.laneName = name;
            project.runtimeLaneProfile.lanes.push_back (entry);
        }

        using Ids = std::vector<juce::String>;
        // The unknown "x" is dropped, and "c", which the given order does not mention, follows in
        // the project's own order.
        EXPECT_EQ (effectiveLaneOrder (project, { "b", "x", "a" }), (Ids { "b", "a", "c" }));
        // A repeated id is kept as often as it is given, so the result can be longer than the
        // project's lane list.
        EXPECT_EQ (effectiveLaneOrder (project, { "b", "b" }), (Ids { "b", "b", "a", "c" }));
        // With no order given the project's own order stands.
        EXPECT_EQ (effectiveLaneOrder (project, {}), (Ids { "a", "b", "c" }));
    }
} // namespace dsg::test
