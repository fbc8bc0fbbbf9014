/*
 * Runs the real full editor over a real processor and checks that the two stay in step through
 * edits, undo, timer ticks and restored states. Tests act through the callbacks and methods the
 * interface uses, then call commitTurn to let posted messages run before they read the history.
 * runTimerTick stands for the editor's timer, which compares the processor's project with what the
 * editor last saw and records an outside change as a step of its own. Most tests therefore tick
 * once after preparing the processor, so their setup isn't counted with the edit.
 */
#include "generation/PassTestHelpers.h"
#include "io/DragLog.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "ui/HeaderToggleSupport.h"
#include "ui/RecordingMessageBoxes.h"
#include "ui/SoundModuleEditorSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/full/FullEditor.h"
#include "ui/full/FullEditorTestSupport.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        using FullEditorUndo = test::FullEditorFixture;
        using FullEditorShell = test::FullEditorFixture;

        // The editor the processor itself builds for every wrapper but VST3 (the Standalone app).
        struct FullEditorFromProcessor : ::testing::Test
        {
            // Declared first so that it is destroyed last: the editor refers to it.
            DustgrooveGeneratorAudioProcessor processor;
            std::unique_ptr<juce::AudioProcessorEditor> created;
            // Points at the object owned by `created`, so it is valid until TearDown.
            DustGGeneratorAudioProcessorEditor* editor = nullptr;

            void SetUp() override
            {
                processor.generatePattern();
                // The caller owns the editor that createEditor returns, so it goes straight into
                // the unique_ptr.
                created.reset (processor.createEditor());
                editor = dynamic_cast<DustGGeneratorAudioProcessorEditor*> (created.get());
                // A failed ASSERT in SetUp keeps the test body from running, so the tests can use
                // `editor` without checking it.
                ASSERT_NE (editor, nullptr);
                editor->setSize (1476, 836);
                test::pumpMessages (30);
                editor->setSize (1476, 836); // the posted maximise may have resized it
            }

            void TearDown() override
            {
                // The editor goes before the processor, and the messages it may have left behind
                // are run while the processor still exists.
                created.reset();
                test::pumpMessages (10);
            }

            std::function<bool()> parameterIsOn (const char* id)
            {
                // Reads the parameter when called and not when built, so one function can be asked
                // before and after a click. The id must name an existing parameter, because an
                // unknown one gives a null pointer.
                return [this, id]
                { return processor.parameters.getRawParameterValue (id)->load() > 0.5f; };
            }
        };
    } // namespace

    TEST_F (FullEditorFromProcessor, HeaderTickTogglesShowTheirStateInTheirBox)
    {
        auto& header = editor->getHeader();
        // Each toggle is paired with a way to read the state it stands for. Play with host is
        // asked of the processor, the other three are read from their parameters.
        test::expectHeaderTickTogglesShowTheirState (*editor,
                                                     header,
                                                     { { header.playWithHostToggle, [this]
                                                         { return processor.isPlayWithHost(); } },
                                                       { header.syncToggle, parameterIsOn (ParamIDs::syncDawTempo) },
                                                       { header.bpmLockToggle, parameterIsOn (ParamIDs::bpmLock) },
                                                       { header.seedLockToggle, parameterIsOn (ParamIDs::seedLock) } },
                                                     "full_editor_header_toggles_on");
    }

    TEST_F (FullEditorFromProcessor, SoundModuleEditsTheLaneTargetItShows)
    {
        // The tick is handed over as a function so that the shared check can let the editor pick
        // up processor changes when it needs to.
        test::expectTheSoundModuleEditsTheLaneItShows (processor, editor->getSoundModule(), [this]
                                                       { editor->runTimerTick(); },
                                                       "full_editor_sound_module_lane_target");
    }

    TEST_F (FullEditorUndo, HeaderGenerateIsOneStepThatUndoReverts)
    {
        // Taken before generating: it is the state that undo has to bring back.
        const auto before = processor.getProjectSnapshot();
        editor->getHeader().onGenerate();
        commitTurn();
        ASSERT_EQ (editor->getHistory().getUndoCount(), 1u);

        ASSERT_TRUE (editor->performUndo());
        EXPECT_TRUE (projectsAreEquivalent (processor.getProjectSnapshot(), before));

        // The timer finds the restored project as the editor left it: redo survives.
        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getRedoCount(), 1u);
        // There is one step to redo, so two redos in a row can't both succeed.
        EXPECT_FALSE (editor->performRedo() && editor->performRedo());
    }

    TEST_F (FullEditorUndo, RefusedEditOnALockedLaneRecordsNothing)
    {
        // An empty id would make the lock and the edit below miss the lane, so the test stops here
        // if there is no kick.
        const auto laneId = laneOfType (LaneType::Kick);
        ASSERT_TRUE (laneId.isNotEmpty());
        processor.setLaneLocked (laneId, true);
        editor->runTimerTick(); // the lock itself is a step of its own
        commitTurn();
        const auto steps = editor->getHistory().getUndoCount();

        // Sends the change the way the grid does when notes are edited. The tick that follows
        // makes sure the refused edit isn't recorded later as an outside change either.
        editor->getGridEditor().onLaneNotesChanged (laneId, { testing::note (3) });
        commitTurn();
        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps);
    }

    TEST_F (FullEditorUndo, BarChangeIsRestoredByUndoAndKeepsRedo)
    {
        const auto startBars = processor.getProjectSnapshot().settings.bars;
        // Picks a count that differs from the start, so that the edit is a real change.
        const auto otherBars = startBars == 4 ? 8 : 4;

        // The parameter holds the index of a choice and not the number of bars, so the count has
        // to be converted first.
        processor.setParameterValue (ParamIDs::bars, (float) barsToChoiceIndex (otherBars));
        // Wrapped in applyEdit so that the editor sees the project before and after and records
        // the change as a single step.
        editor->applyEdit ([this]
                           { processor.syncBarsFromParameter(); },
                           true);
        commitTurn();
        ASSERT_EQ (processor.getProjectSnapshot().settings.bars, otherBars);

        ASSERT_TRUE (editor->performUndo());
        EXPECT_EQ (processor.getProjectSnapshot().settings.bars, startBars);
        // The bar count is held in the project and also read through the processor's settings.
        // Undo must restore both, or the next sync would bring the undone count back.
        EXPECT_EQ (processor.readSettingsSnapshot ({}).bars, startBars);

        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getRedoCount(), 1u);

        ASSERT_TRUE (editor->performRedo());
        EXPECT_EQ (processor.getProjectSnapshot().settings.bars, otherBars);
    }

    TEST_F (FullEditorUndo, OutsideChangeBecomesAStepAtTheNextTick)
    {
        const auto steps = editor->getHistory().getUndoCount();
        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps); // nothing changed: nothing recorded

        // Goes to the processor directly, past the editor, so only the timer's comparison can find
        // it.
        processor.setPreviewStartStep (5);
        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps + 1);
    }

    TEST_F (FullEditorShell, EditorContextFollowsTheSelectedLane)
    {
        const auto sub808 = laneOfType (LaneType::Sub808);
        const auto kick = laneOfType (LaneType::Kick);

        // Full grid mode is entered before the 808 lane is selected, because selecting that lane
        // has to end the mode and then keep it from starting again.
        editor->toggleFullGrid();
        EXPECT_TRUE (editor->isFullGridMode());

        editor->getGridEditor().onLaneSelected (sub808);
        EXPECT_TRUE (editor->getEditorContext().isSub808());
        EXPECT_FALSE (editor->isFullGridMode());
        editor->toggleFullGrid();
        EXPECT_FALSE (editor->isFullGridMode()); // refused while the 808 lane is current

        // Result 3 is the Split entry of the view menu.
        editor->handleSub808ViewMenuResult (3);
        EXPECT_EQ (editor->getSub808ViewMode(), fulllayout::sub808Split);
        EXPECT_TRUE (editor->getSub808Viewport().isVisible());
        editor->handleSub808ViewMenuResult (0); // dismissed
        EXPECT_EQ (editor->getSub808ViewMode(), fulllayout::sub808Split);

        editor->getGridEditor().onLaneSelected (kick);
        // A kick lane has no special context, so the roll is hidden while its view mode is kept.
        EXPECT_FALSE (editor->getEditorContext().valid);
        EXPECT_FALSE (editor->getSub808Viewport().isVisible());
        EXPECT_EQ (editor->getSub808ViewMode(), fulllayout::sub808Split); // kept for the next 808 lane
    }

    TEST_F (FullEditorShell, SplitterDragIsStoredInTheHostState)
    {
        const auto& strip = editor->getLastLayout().verticalSplitterStrip;
        ASSERT_FALSE (strip.isEmpty());
        // The layout is in design units and mouse events are in editor pixels, so the point is
        // scaled and then moved by the margin.
        const auto toEditor = [this] (juce::Point<int> design)
        { return design.toFloat() * editor->getLastLayout().scale + editor->getLastLayout().offset; };

        // Worked out once before the drag, because the strip moves with the mouse and a later look
        // would give another start.
        const auto start = toEditor (strip.getCentre());
        editor->mouseDown (test::mouseAt (*editor, start));
        editor->mouseDrag (test::mouseAt (*editor, start.translated (60.0f, 0.0f)));
        editor->mouseUp (test::mouseAt (*editor, start.translated (60.0f, 0.0f)));

        // The default width is 420 and the scale is 1 at this window size, so a drag of 60 pixels
        // gives 420 + 60 = 480. It must appear in the host state as well, since that is what gets
        // saved.
        EXPECT_EQ (editor->getLayoutState().leftPanelWidth, 480);
        EXPECT_EQ ((int) processor.parameters.state["ui.leftPanelWidth"], 480);
    }

    TEST_F (FullEditorShell, OptionsMenuOffersTheStyleLab)
    {
        const auto menu = editor->buildOptionsMenu();
        juce::PopupMenu::MenuItemIterator it (menu);
        juce::StringArray items;
        // Ids are listed with the texts because the id is what a chosen item reports back.
        while (it.next())
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        EXPECT_EQ (items, juce::StringArray ("1 Open References...", "2 Open StyleLab..."));
    }

    TEST_F (FullEditorShell, HotkeyChangesReachTheHostStateAndTheGrid)
    {
        test::RecordingMessageBoxes boxes;
        // 4 is JUCE's Alt modifier. It is already taken by another binding, so the change waits
        // for the answer to the message box and is stored after the yes.
        editor->getHotkeys().rebindMouseModifier ("pan_view", 4, boxes, editor.get());
        boxes.answer (true); // Alt is the microtiming modifier's
        EXPECT_EQ ((int) processor.parameters.state["ui.hotkeys.pan_view.modifier"], 4);
        // The grid keeps its own copy of the mouse bindings, which has to be updated along with
        // the stored value.
        EXPECT_EQ (editor->getGridEditor().getMouseBindings().panViewModifiers, 4);

        HotkeysManagerComponent manager;
        // The component knows nothing of the editor; it gets its rows and their texts through
        // these callbacks, which must be set before refresh fills the table.
        manager.getBindings = [this]
        { return editor->getHotkeys().getBindings(); };
        manager.getBindingText = [] (const HotkeyController::Binding& b)
        { return HotkeyController::bindingText (b); };
        manager.refresh();
        EXPECT_EQ (manager.getModel().getNumRows(), 28);
        EXPECT_EQ (manager.getModel().cellText (0, 2), "Shift + mouse");
        // The row number depends on the order of the bindings, so a binding added or moved above
        // Undo changes it.
        EXPECT_EQ (manager.getModel().cellText (19, 1), "Undo");
        EXPECT_EQ (manager.getModel().cellText (19, 3), "Rebind...");
    }

    TEST_F (FullEditorShell, SnapshotWithPatternAndDockedRoll)
    {
        editor->getGridEditor().onLaneSelected (laneOfType (LaneType::Sub808));
        // Result 2 docks the roll, so the picture shows the grid and the roll together.
        editor->handleSub808ViewMenuResult (2);
        editor->refreshFromProject (true);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_EQ (image.getWidth(), 1476);
        ASSERT_EQ (image.getHeight(), 836);

        const auto folder = juce::File (VORK_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile ("full_editor_1476x836.png");
        // A JUCE output stream appends to an existing file, so an old picture has to be removed
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

        // The margin around the scaled design area shows the editor's background.
        const auto corner = image.getPixelAt (2, 2);
        EXPECT_NEAR (corner.getRed(), 0x0a, 3);
        EXPECT_NEAR (corner.getBlue(), 0x0d, 3);
        EXPECT_TRUE (editor->getSub808Viewport().isVisible());
    }
} // namespace dsg

namespace dsg
{
    TEST_F (FullEditorShell, LaneMovesStayInTheEditor)
    {
        const auto order = editor->getLaneDisplayOrder();
        // The project keeps its own lane order; it is saved here to show that moving a lane
        // changes only the order the editor displays.
        const auto storedOrder = processor.getProjectSnapshot().runtimeLaneOrder;
        ASSERT_GE (order.size(), 3u);

        // The first lane can't go further up, and an unknown id is refused; neither call may
        // change the order.
        EXPECT_FALSE (editor->moveLane (order.front(), -1));
        EXPECT_FALSE (editor->moveLane ("no-such-lane", 1));
        ASSERT_TRUE (editor->moveLane (order.front(), 1));

        auto expected = order;
        std::swap (expected[0], expected[1]);
        EXPECT_EQ (editor->getLaneDisplayOrder(), expected);

        // A full refresh reads the project again, and the moved lane must not fall back to its
        // stored place.
        editor->refreshFromProject (true);
        EXPECT_EQ (editor->getLaneDisplayOrder(), expected);
        EXPECT_EQ (processor.getProjectSnapshot().runtimeLaneOrder, storedOrder);
        // Nothing in the project changed, so there is nothing to undo.
        EXPECT_EQ (editor->getHistory().getUndoCount(), 0u);
    }

    TEST_F (FullEditorShell, FailedAnalysisOnlyWritesTheLog)
    {
        // Cleared first so that the text found below must come from this run.
        dragLogPath().deleteFile();
        auto request = processor.getSampleAnalysisRequest();
        request.sourceType = SampleAnalysisRequest::None;
        processor.setSampleAnalysisRequest (request);
        commitTurn();
        // Counted after the request was changed, so that the failed analysis is measured alone.
        const auto steps = editor->getHistory().getUndoCount();

        editor->runAnalysis();
        commitTurn();
        EXPECT_TRUE (dragLogPath().loadFileAsString().contains ("analysis error: Live input analysis is not available yet."));
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps);

        // A dropped folder or a missing file leaves the request alone.
        editor->useAnalysisFile (juce::File::getSpecialLocation (juce::File::tempDirectory));
        editor->useAnalysisFile (juce::File ("/no/such/loop.wav"));
        // Still None: had either path been accepted, the source type would have changed.
        EXPECT_EQ ((int) processor.getSampleAnalysisRequest().sourceType, (int) SampleAnalysisRequest::None);
    }

    TEST_F (FullEditorUndo, Sub808SettingsRecordWhatTheProcessorKept)
    {
        const auto kick = laneOfType (LaneType::Kick);
        Sub808LaneSettings settings;
        settings.glideTimeMs = 300;

        // Only the Sub808 track takes settings: a kick lane's change records nothing.
        editor->applySub808LaneSettings (kick, settings);
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), 0u);

        // Beyond the range the processor accepts, so what it stores differs from what was asked
        // for. The step has to hold the stored value, or the next tick would see a difference and
        // record it again.
        settings.glideTimeMs = 9000;
        editor->applySub808LaneSettings (laneOfType (LaneType::Sub808), settings);
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), 1u);
        editor->runTimerTick();
        commitTurn();
        EXPECT_EQ (editor->getHistory().getUndoCount(), 1u); // no second step for the processor's clamp
    }
} // namespace dsg

namespace dsg
{
    TEST_F (FullEditorUndo, RollNoteEditsRecordOnlyWhatTheProcessorTook)
    {
        const auto sub808 = laneOfType (LaneType::Sub808);
        // The lane is switched on and selected before the count is taken, so the roll works on it
        // and the setup stays out of the numbers below.
        processor.setLaneEnabled (sub808, true);
        editor->getGridEditor().onLaneSelected (sub808);
        editor->runTimerTick(); // enabling and selecting are a step of their own
        commitTurn();
        const auto steps = editor->getHistory().getUndoCount();

        Sub808NoteEvent note;
        note.pitch = 40;
        note.step = 6;

        processor.setLaneLocked (sub808, true);
        editor->runTimerTick();
        commitTurn();
        editor->applySub808Notes ({ note });
        commitTurn();
        // The refused notes add nothing to the step made by locking.
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps + 1); // the lock only

        processor.setLaneLocked (sub808, false);
        editor->runTimerTick();
        commitTurn();
        editor->applySub808Notes ({ note });
        commitTurn();
        // Three steps since the count was taken: the lock, the unlock, and the notes that were
        // accepted this time.
        EXPECT_EQ (editor->getHistory().getUndoCount(), steps + 3);

        // Kept in a variable because `stored` refers into it; a reference into a temporary
        // snapshot would dangle.
        const auto snapshot = processor.getProjectSnapshot();
        const auto& stored = snapshot.firstTrackOfType (LaneType::Sub808)->sub808Notes;
        // The given list replaces the lane's notes and isn't added to them, so exactly one is
        // left.
        ASSERT_EQ (stored.size(), 1u);
        EXPECT_EQ (stored.front().step, 6);
    }
} // namespace dsg

namespace dsg
{
    namespace
    {
        using FullEditorRestoredState = test::FullEditorFixture;
    } // namespace

    // The Standalone's "Save current state", a few notes erased, then "Load a saved state..." with that
    // file: the restored state differs from what the editor shows in notes only. The grid and the roll
    // show it at the next tick, and their next edit keeps every restored note; an edit made before the
    // tick, on the old notes, is dropped rather than written over them.
    TEST_F (FullEditorRestoredState, ANotesOnlyChangeShowsAtTheNextTickAndNoEditWritesOldNotesBack)
    {
        // Both lanes are unlocked, since a locked one refuses edits, and the tick takes this setup
        // in before the test begins.
        const auto kick = laneOfType (LaneType::Kick);
        const auto sub808 = laneOfType (LaneType::Sub808);
        processor.setLaneLocked (kick, false);
        processor.setLaneLocked (sub808, false);
        processor.setLaneEnabled (sub808, true);
        editor->runTimerTick();
        commitTurn();

        auto& grid = editor->getGridEditor();
        auto& roll = editor->getSub808Roll();
        // Takes a new snapshot at each call and returns a copy of the notes, so results taken at
        // different times can be compared.
        const auto kickNotes = [this, &kick]
        { return processor.getProjectSnapshot().findTrackForLane (kick)->notes; };
        const auto rollNotes = [this, &sub808]
        { return processor.getProjectSnapshot().findTrackForLane (sub808)->sub808Notes; };

        std::vector<Sub808NoteEvent> threeRollNotes (3);
        // Puts the three notes at steps 2, 6 and 10.
        for (int i = 0; i < 3; ++i)
            threeRollNotes[(size_t) i].step = 4 * i + 2;
        editor->applySub808Notes (threeRollNotes);
        commitTurn();
        ASSERT_EQ (rollNotes().size(), 3u);

        juce::MemoryBlock saved;
        // This saved state is the one that both rounds below go back to.
        processor.getStateInformation (saved);
        const auto restoredKicks = kickNotes();
        // Three kick notes are erased later, and at least one must be left.
        ASSERT_GE (restoredKicks.size(), 4u);

        // A Pencil click on an empty cell of the Kick row, as the user draws a note.
        const auto drawKick = [&grid, &kick]
        {
            const auto row = grid.getLaneRowBounds (grid.getLaneRowIndex (kick));
            // Starts in the middle of the first step and moves one step to the right until no note
            // is hit, so the click adds a note and doesn't touch an existing one. The row needs a
            // free cell for this to end.
            auto x = (int) grid.getPixelsPerStep() / 2;
            while (grid.hitTestNote ({ x, row.getCentreY() }).has_value())
                x += (int) grid.getPixelsPerStep();

            const juce::Point<float> point ((float) x, (float) row.getCentreY());
            grid.mouseDown (test::mouseAt (grid, point));
            grid.mouseUp (test::mouseAt (grid, point));
        };

        // The two rounds differ only in whether the editor ticks between the restore and the next
        // edit.
        for (const auto nextTickFirst : { true, false })
        {
            SCOPED_TRACE (nextTickFirst ? "edits after the next tick" : "edits before the next tick");

            // Three Kick notes and one roll note erased in the editor.
            for (int i = 0; i < 3; ++i)
            {
                // Index 0 each time: once a note is deleted and the edit is committed, the next
                // one has become the first.
                grid.selectOnly ({ kick, 0 });
                ASSERT_TRUE (grid.deleteSelectedNotes());
                commitTurn();
            }
            editor->applySub808Notes ({ threeRollNotes[0], threeRollNotes[1] });
            commitTurn();
            // Lets the editor settle on the shortened notes, so the restore that follows is the
            // only change it hasn't seen.
            editor->runTimerTick();
            ASSERT_EQ (kickNotes().size(), restoredKicks.size() - 3);
            ASSERT_EQ (rollNotes().size(), 2u);

            // Puts the saved notes back in the processor behind the editor's back. The grid and
            // the roll still hold the shortened lists until something makes them look again.
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            ASSERT_EQ (kickNotes(), restoredKicks);

            if (nextTickFirst)
            {
                editor->runTimerTick();
                EXPECT_EQ (grid.getProject().findTrackForLane (kick)->notes, restoredKicks);
                EXPECT_EQ (roll.getEditModel().getNotes().size(), 3u);
            }

            drawKick();
            // Built from what the roll shows at this moment, as a real edit would be: 3 + 1 = 4
            // notes after a tick, or the old 2 + 1 = 3 without one.
            auto rollWithOneMore = toSub808Notes (roll.getEditModel().getNotes());
            rollWithOneMore.push_back (threeRollNotes.back());
            rollWithOneMore.back().step = 30;
            roll.onNotesChanged (rollWithOneMore);
            commitTurn();

            const auto kicksNow = kickNotes();
            // Looks for each restored note and not just at the count, so a lost note can't be
            // hidden by the newly drawn one.
            for (const auto& note : restoredKicks)
                EXPECT_NE (std::find (kicksNow.begin(), kicksNow.end(), note), kicksNow.end()) << "a restored note at step " << note.step << " was lost";
            // After a tick the drawn note is added to the restored ones. Without it the edit is
            // dropped, so the count is exactly the restored one.
            EXPECT_EQ (kicksNow.size(), restoredKicks.size() + (nextTickFirst ? 1u : 0u));
            EXPECT_EQ (rollNotes().size(), nextTickFirst ? 4u : 3u);

            // Either way the views now hold what the processor holds.
            EXPECT_EQ (grid.getProject().findTrackForLane (kick)->notes, kicksNow);
            EXPECT_EQ (roll.getEditModel().getNotes().size(), rollNotes().size());

            // Back to the saved state, with a tick to show it, so the second round starts from the
            // same notes as the first.
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            editor->runTimerTick();
            commitTurn();
        }
    }
} // namespace dsg
