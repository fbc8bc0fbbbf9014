#include "model/CustomLanes.h"
#include "processor/ParameterIds.h"
#include "ui/RestoredStateSupport.h"
#include "ui/TextFitSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/full/FullEditorTestSupport.h"

#include <gtest/gtest.h>

// What the full editor shows against what it controls: lane rows beside their grid rows, the roll's
// buttons on top and apart, dialogs on the editor, and refused edits that say why.
namespace dsg
{
    namespace
    {
        using FullEditorLaneRows = test::FullEditorFixture;
        using FullEditorRollButtons = test::FullEditorFixture;
        using FullEditorDialogs = test::FullEditorFixture;
        using FullEditorKeyboardFocus = test::FullEditorFixture; // runs on an X server of its own
        using FullEditorRefusedEdit = test::FullEditorFixture;
        using FullEditorDefaultSize = test::FullEditorFixture;

        juce::Rectangle<int> inEditor (juce::Component& editor, juce::Component& child, juce::Rectangle<int> area)
        {
            return editor.getLocalArea (&child, area);
        }

        template <typename Window>
        Window* findDesktopWindow (const juce::String& name = {})
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = dynamic_cast<Window*> (desktop.getComponent (i)))
                    if (name.isEmpty() || window->getName() == name)
                        return window;

            return nullptr;
        }

        // The editor in a window of its own, as the Standalone app shows it, so that it can hold the
        // keyboard focus.
        void showOnTheDesktop (juce::Component& editor)
        {
            test::ignoreXErrors();
            editor.addToDesktop (0);
            editor.setVisible (true);
        }

        // The keys go to the component, as after a click in it. Its window takes the focus only once
        // the window system has mapped it, so the grab is repeated until it holds.
        bool giveKeyboardFocus (juce::Component& component)
        {
            return test::pumpUntil ([&component]
                                    {
                                        if (! component.hasKeyboardFocus (false))
                                            component.grabKeyboardFocus();
                                        return component.hasKeyboardFocus (false); });
        }

        // A key press as the window system delivers it to the window that has the focus.
        bool pressKey (juce::Component& window, int keyCode, int modifiers)
        {
            return window.getPeer()->handleKeyPress (juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0));
        }

        // The editor's text button with the text, wherever it sits among the editor's children.
        juce::TextButton* editorButton (juce::Component& editor, const juce::String& text)
        {
            for (auto* child : editor.getChildren())
            {
                if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                    return button;

                if (auto* inside = editorButton (*child, text))
                    return inside;
            }

            return nullptr;
        }

        // The Standalone app's window as the framework builds it: a document window whose content holds
        // the editor, and an "Options" text button of the window's own beside the content, which takes
        // the keyboard focus when clicked.
        struct AppWindow final : juce::DocumentWindow
        {
            explicit AppWindow (juce::Component& editor)
                : juce::DocumentWindow ("Vork", juce::Colour (0xff303030), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
            {
                content.setSize (editor.getWidth(), editor.getHeight());
                content.addAndMakeVisible (editor);
                setContentNonOwned (&content, true);
                juce::Component::addAndMakeVisible (optionsButton);
                optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
                setVisible (true);
            }

            ~AppWindow() override
            {
                content.removeAllChildren();
                clearContentComponent();
            }

            juce::Component content;
            juce::TextButton optionsButton { "Options" };
        };
    } // namespace

    //==============================================================================
    TEST_F (FullEditorLaneRows, EachListRowSitsBesideItsGridRowInEveryOrderAndBothScrollTogether)
    {
        // Twelve lanes (one custom lane added) at a lane height that needs scrolling.
        auto project = processor.getProjectSnapshot();
        ASSERT_TRUE (project.addLane (makeCustomLaneEntry (project, "Shaker")));
        processor.setProject (project);
        editor->refreshFromProject (true);
        editor->getHeader().laneHeightSlider.setValue (48.0, juce::sendNotificationSync);

        auto& list = editor->getLaneList();
        auto& grid = editor->getGridEditor();
        auto& gridViewport = editor->getGridViewport();
        auto& listViewport = editor->getLaneListViewport();
        ASSERT_EQ (list.getNumRows(), 12);
        ASSERT_GT (grid.getHeight(), gridViewport.getHeight());

        const auto sub808 = laneOfType (LaneType::Sub808);

        const auto expectRowsAligned = [&] (const juce::String& when)
        {
            SCOPED_TRACE (when);

            for (int i = 0; i < list.getNumRows(); ++i)
            {
                auto& row = *list.getRow (i);
                const auto rowArea = inEditor (*editor, row, row.getLocalBounds());
                const auto gridRow = grid.getLaneRowIndex (row.getLaneId());

                if (row.getLaneId() == sub808)
                {
                    // Listed, but edited in the 808 roll: its slot of the grid stays empty.
                    EXPECT_EQ (gridRow, -1);
                    const auto slotY = grid.getLocalPoint (editor.get(), rowArea.getCentre()).y;
                    EXPECT_TRUE (grid.getLaneIdAtY (slotY).isEmpty());
                    continue;
                }

                ASSERT_GE (gridRow, 0) << row.getLaneId();
                EXPECT_EQ (rowArea.getY(), inEditor (*editor, grid, grid.getLaneRowBounds (gridRow)).getY()) << row.getLaneId();
            }

            EXPECT_EQ (listViewport.getViewPositionY(), gridViewport.getViewPositionY());
        };

        const auto moveSub808To = [&] (int target)
        {
            for (int guard = 0; guard < 20; ++guard)
            {
                const auto& order = editor->getLaneDisplayOrder();
                const auto at = (int) (std::find (order.begin(), order.end(), sub808) - order.begin());

                if (at == target || ! editor->moveLane (sub808, at < target ? 1 : -1))
                    break;
            }
        };

        const auto trackedLanes = (int) editor->getLaneDisplayOrder().size();

        for (const auto& [target, name] : { std::pair { 0, "first" }, { 5, "middle" }, { trackedLanes - 1, "last" } })
        {
            moveSub808To (target);
            ASSERT_EQ (list.getRow (target)->getLaneId(), sub808) << name;
            expectRowsAligned (juce::String ("Sub808 ") + name);

            if (target == 5)
                test::renderSnapshot (*editor, "full_editor_lane_order_sub808_moved");

            // The wheel over the grid scrolls both; so does the wheel over the list.
            grid.mouseWheelMove (test::hoverAt (grid, 100, gridViewport.getViewPositionY() + 60), test::wheel (-1.0f));
            EXPECT_GT (gridViewport.getViewPositionY(), 0);
            expectRowsAligned (juce::String ("grid wheel, Sub808 ") + name);

            const auto scrolled = gridViewport.getViewPositionY();
            listViewport.mouseWheelMove (test::hoverAt (listViewport, 40, 40), test::wheel (0.5f));
            EXPECT_LT (gridViewport.getViewPositionY(), scrolled);
            expectRowsAligned (juce::String ("list wheel, Sub808 ") + name);

            // Every lane can be reached: at the end of the range the last row shows whole.
            gridViewport.setViewPosition (0, grid.getHeight());
            auto& last = *list.getRow (list.getNumRows() - 1);
            const auto lastInView = listViewport.getLocalArea (&last, last.getLocalBounds());
            EXPECT_GE (lastInView.getY(), 0);
            EXPECT_LE (lastInView.getBottom(), listViewport.getHeight());
            expectRowsAligned (juce::String ("scrolled to the end, Sub808 ") + name);

            if (target == trackedLanes - 1)
                test::renderSnapshot (*editor, "full_editor_12_lanes_scrolled_to_the_end");

            gridViewport.setViewPosition (0, 0);
        }
    }

    // A state restored from outside the editor (the host, or the Standalone's "Load a saved state...")
    // with renamed lanes, other samples and one more lane: after the next timer tick the rows show what
    // plays, and the grid has the same lanes beside them.
    TEST_F (FullEditorLaneRows, FollowAStateRestoredFromOutsideAtTheNextTick)
    {
        test::writeTwoSamplesPerLane();
        processor.rescanLaneSamples();
        editor->refreshFromProject (true);
        editor->runTimerTick();
        const auto state = test::saveStateWithOtherLanes();
        const auto hat = laneOfType (LaneType::HiHat);
        ASSERT_TRUE (editor->getLaneList().getRow (0)->sampleLabel.getText().endsWith ("_A"));

        processor.setStateInformation (state.getData(), (int) state.getSize());
        editor->runTimerTick();

        const auto project = processor.getProjectSnapshot();
        auto& list = editor->getLaneList();
        auto& grid = editor->getGridEditor();
        ASSERT_TRUE (project.findTrackForLane (hat)->selectedSampleName.endsWith ("_B"));
        ASSERT_EQ (list.getNumRows(), 12);
        test::expectRowsShowTheLanes (list, project);

        EXPECT_EQ (grid.getRowSlots(), list.getRowLaneIds());
        for (int i = 0; i < list.getNumRows(); ++i)
        {
            auto& row = *list.getRow (i);
            const auto gridRow = grid.getLaneRowIndex (row.getLaneId());

            if (gridRow >= 0)
            {
                EXPECT_EQ (inEditor (*editor, row, row.getLocalBounds()).getY(), inEditor (*editor, grid, grid.getLaneRowBounds (gridRow)).getY()) << row.getLaneId();
            }
            else
            {
                EXPECT_EQ (row.getLaneId(), laneOfType (LaneType::Sub808)); // edited in the 808 roll
            }
        }

        test::renderSnapshot (*editor, "full_editor_lanes_after_a_restored_state");
    }

    // The grid's lane view menu changes rows of the grid only; the list follows it.
    TEST_F (FullEditorLaneRows, PinnedLanesAndTheGridsDensityReachTheList)
    {
        auto& grid = editor->getGridEditor();
        auto& list = editor->getLaneList();
        const auto snare = laneOfType (LaneType::Snare);

        ASSERT_TRUE (grid.setLanePinned (snare, true));
        EXPECT_EQ (list.getRow (0)->getLaneId(), snare);
        EXPECT_EQ (grid.getLaneRowIndex (snare), 0);
        EXPECT_EQ (grid.getRowSlots().front(), snare);

        ASSERT_TRUE (grid.handleContextMenuResult (GridEditorComponent::largeId, snare, {}));
        EXPECT_EQ (grid.getLaneHeight(), 42);
        EXPECT_EQ (list.getRowHeight(), 42);
        EXPECT_EQ (editor->getLaneHeight(), 42);

        for (int i = 0; i < list.getNumRows(); ++i)
        {
            auto& row = *list.getRow (i);
            const auto gridRow = grid.getLaneRowIndex (row.getLaneId());

            if (gridRow >= 0)
            {
                EXPECT_EQ (inEditor (*editor, row, row.getLocalBounds()).getY(), inEditor (*editor, grid, grid.getLaneRowBounds (gridRow)).getY()) << row.getLaneId();
            }
        }
    }

    //==============================================================================
    // At its default size (1280 x 760) the editor draws its 1460-unit design area scaled: the header
    // shows its whole FULL row inside the window (its texts are measured by HeaderTexts at this width)
    // and every lane row's name reads in full. At its smallest size (760 x 440) the header takes the
    // compact arrangement and every control it shows stays inside the window.
    TEST_F (FullEditorDefaultSize, HeaderAndLaneNamesReadInFullAndEveryControlStaysReachable)
    {
        auto& header = editor->getHeader();
        auto& list = editor->getLaneList();

        for (const auto& [width, height, fullRow] : { std::tuple { 1280, 760, true }, { 760, 440, false } })
        {
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
            editor->setSize (width, height);
            ASSERT_TRUE (header.isVisible());
            EXPECT_EQ (header.getWidth(), fullRow ? 1460 : 1329);
            EXPECT_EQ (header.getHeaderControlsMode(), MainHeaderComponent::FULL);

            for (auto* control : std::initializer_list<juce::Component*> { &header.hatAccentKnob, &header.hatAccentLockToggle, &header.velocityKnob, &header.zoomSlider })
                EXPECT_EQ (control->isVisible(), fullRow);

            for (auto* control : std::initializer_list<juce::Component*> { &header.playbackBox, &header.playbackCaption, &header.snapStatusLabel, &header.snapBox, &header.swingKnob, &header.maximiseButton })
                EXPECT_TRUE (control->isVisible());

            for (auto* child : test::shownChildren (header))
            {
                EXPECT_TRUE (header.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
                EXPECT_TRUE (editor->getLocalBounds().contains (inEditor (*editor, header, child->getBounds()))) << child->getBounds().toString();
            }

            ASSERT_EQ (list.getNumRows(), 11);

            for (int i = 0; fullRow && i < list.getNumRows(); ++i)
            {
                test::TextFit fit;
                fit.checkLabel (list.getRow (i)->nameLabel);
                EXPECT_EQ (fit.cut.joinIntoString ("; "), juce::String());
            }

            test::renderSnapshot (*editor, "full_editor_" + juce::String (width) + "x" + juce::String (height));
        }
    }

    //==============================================================================
    // After the detached window closes, the roll's viewport goes back under "808" and "Window"; in the
    // docked modes both sit in their own strip, clear of the roll's "Keys" and "Snap".
    TEST_F (FullEditorRollButtons, StayOnTopAndClearOfKeysAndSnapAfterReDocking)
    {
        test::ignoreXErrors();
        editor->setVisible (true); // hit tests find nothing in a hidden component
        editor->getGridEditor().onLaneSelected (laneOfType (LaneType::Sub808));

        for (const auto& [menuResult, name] : { std::pair { 2, "Dock" }, { 3, "Split" } })
        {
            SCOPED_TRACE (name);
            editor->handleSub808ViewMenuResult (menuResult);
            editor->toggleSub808Detach();
            test::pumpMessages (20);

            auto* window = findDesktopWindow<DetachedSub808Window>();
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (window->isVisible());
            window->closeButtonPressed();
            test::pumpMessages (20);

            ASSERT_EQ (editor->getSub808ViewMode(), menuResult - 1);
            auto& viewport = editor->getSub808Viewport();
            ASSERT_EQ (viewport.getParentComponent(), editor.get());
            ASSERT_TRUE (viewport.isVisible());

            for (const auto* text : { "808", "Window" })
            {
                auto* button = editorButton (*editor, text);
                ASSERT_NE (button, nullptr) << text;
                EXPECT_TRUE (button->isVisible()) << text;
                EXPECT_LT (editor->getIndexOfChildComponent (&viewport), editor->getIndexOfChildComponent (button)) << text;

                const auto centre = inEditor (*editor, *button, button->getLocalBounds()).getCentre();
                EXPECT_EQ (editor->getComponentAt (centre), button) << text;
            }

            // The roll's own header buttons take their clicks.
            auto& roll = editor->getSub808Roll();
            viewport.setViewPosition (juce::jmax (0, roll.getWidth() - viewport.getViewWidth()), 0);

            for (const auto control : { Sub808RollGeometry::HeaderControl::keys, Sub808RollGeometry::HeaderControl::snap })
            {
                Sub808RollGeometry geometry;
                geometry.width = roll.getWidth();
                const auto centre = inEditor (*editor, roll, geometry.headerControlBounds (control)).getCentre();
                EXPECT_EQ (editor->getComponentAt (centre), &roll);
            }

            if (menuResult == 3)
                test::renderSnapshot (*editor, "full_editor_808_buttons_after_redocking");
        }
    }

    //==============================================================================
    TEST_F (FullEditorDialogs, OpenCentredOnTheEditorAndInFront)
    {
        test::ignoreXErrors();
        editor->setSize (1000, 700);
        editor->setTopLeftPosition (60, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        test::pumpMessages (30);
        editor->setBounds (60, 40, 1000, 700); // the posted maximise may have moved it

        const auto editorCentre = editor->getScreenBounds().getCentre();
        const auto expectCentred = [&editorCentre] (juce::Component* dialog, const char* name, int width, int height)
        {
            ASSERT_NE (dialog, nullptr) << name;
            EXPECT_TRUE (dialog->isVisible()) << name;
            EXPECT_TRUE (dialog->isCurrentlyModal()) << name;
            EXPECT_LE (dialog->getScreenBounds().getCentre().getDistanceFrom (editorCentre), 1) << name << " at " << dialog->getScreenBounds().toString();

            if (width > 0)
            {
                EXPECT_EQ (dialog->getBounds().getWidth(), width) << name;
            }
            if (height > 0)
            {
                EXPECT_EQ (dialog->getBounds().getHeight(), height) << name;
            }
        };

        editor->showHotkeysManager();
        test::pumpMessages (30);
        expectCentred (findDesktopWindow<juce::DialogWindow> ("Hotkeys Manager"), "manager", 680, 430);

        editor->showRebindPopup ("undo", {});
        test::pumpMessages (30);
        expectCentred (findDesktopWindow<juce::DialogWindow> ("Rebind: Undo"), "rebind", 370, 140);

        // Binding Redo to Undo's key asks first, in a box on the editor above the other dialogs.
        const auto* undo = editor->getHotkeys().findBinding ("undo");
        ASSERT_NE (undo, nullptr);
        AlertWindowMessageBoxes boxes;
        EXPECT_FALSE (editor->getHotkeys().rebindKey ("redo", undo->key, boxes, editor.get(), {}));
        test::pumpMessages (30);
        auto* conflict = findDesktopWindow<juce::AlertWindow>();
        expectCentred (conflict, "conflict", 0, 0);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent (0), conflict);
    }

    // A dialog takes the keys while it is open; once it closes, the grid that had them has them again
    // (its window too), so that hotkeys and Ctrl+Z work without a click.
    TEST_F (FullEditorKeyboardFocus, ComesBackWhenTheHotkeysManagerOrTheDeleteLaneQuestionCloses)
    {
        showOnTheDesktop (*editor);
        auto& grid = editor->getGridEditor();
        const auto kick = laneOfType (LaneType::Kick);

        struct Dialog
        {
            const char* name;
            std::function<void()> open;
            int answer; // the button that closes it: 0 Cancel or the close button, 1 OK
        };

        const Dialog dialogs[] = {
            { "Hotkeys Manager", [this]
              { editor->showHotkeysManager(); },
              0 },
            { "Delete Lane, cancelled", [this, &kick]
              { editor->getLaneList().onDeleteLane (kick); },
              0 },
            { "Delete Lane, confirmed", [this, &kick]
              { editor->getLaneList().onDeleteLane (kick); },
              1 },
        };

        for (const auto& dialog : dialogs)
        {
            SCOPED_TRACE (dialog.name);
            ASSERT_TRUE (giveKeyboardFocus (grid));

            dialog.open();
            ASSERT_TRUE (test::pumpUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
            auto* open = juce::Component::getCurrentlyModalComponent();
            EXPECT_TRUE (test::pumpUntil ([this]
                                          { return ! editor->hasKeyboardFocus (true); }))
                << "the dialog has the keys";

            if (auto* window = dynamic_cast<juce::DialogWindow*> (open))
                window->closeButtonPressed();
            else
                open->exitModalState (dialog.answer);

            EXPECT_TRUE (test::pumpUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
            EXPECT_TRUE (test::pumpUntil ([this, &grid]
                                          { return grid.hasKeyboardFocus (false) && editor->getPeer()->isFocused(); }))
                << "the grid has the keys again";
        }

        EXPECT_EQ (processor.getProjectSnapshot().runtimeLaneProfile.findLane (kick), nullptr) << "the confirmed question deleted the lane";

        // Ctrl+Z, pressed where the keys are, undoes the deletion.
        editor->getHistory().commitPendingUndoStep();
        ASSERT_TRUE (pressKey (*editor, 'Z', juce::ModifierKeys::ctrlModifier));
        EXPECT_NE (processor.getProjectSnapshot().runtimeLaneProfile.findLane (kick), nullptr);
    }

    // The detached 808 window hands the editor's keys on: undo and redo of a roll edit, and the tools.
    TEST_F (FullEditorKeyboardFocus, TheDetachedRollWindowHandsOnUndoRedoAndTheTools)
    {
        showOnTheDesktop (*editor);
        const auto sub808 = laneOfType (LaneType::Sub808);
        processor.setLaneEnabled (sub808, true);
        editor->getGridEditor().onLaneSelected (sub808);
        editor->handleSub808ViewMenuResult (4);

        auto* window = findDesktopWindow<DetachedSub808Window>();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (window->isVisible());
        auto& roll = editor->getSub808Roll();
        ASSERT_TRUE (giveKeyboardFocus (roll)); // a click in the roll

        editor->runTimerTick();
        commitTurn();
        Sub808NoteEvent note;
        note.pitch = 40;
        note.step = 6;
        editor->applySub808Notes ({ note });
        commitTurn();
        const auto notes = [this, &sub808]
        { return processor.getProjectSnapshot().findTrackForLane (sub808)->sub808Notes.size(); };
        ASSERT_EQ (notes(), 1u);

        EXPECT_TRUE (pressKey (*window, 'Z', juce::ModifierKeys::ctrlModifier));
        EXPECT_EQ (notes(), 0u);
        EXPECT_TRUE (pressKey (*window, 'Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (notes(), 1u);

        EXPECT_TRUE (pressKey (*window, '2', 0));
        EXPECT_EQ (roll.getTool(), GridEditorTool::Brush);
        EXPECT_TRUE (window->isVisible()) << "the keys left the roll where it was";
    }

    // The roll sits in a viewport whose scroll bars would take the arrow keys wherever they can still
    // move. Pressed in the roll (docked or detached) with the view around a selected note, the arrows
    // edit the note; with nothing selected they scroll. The grid's Left still nudges its selection.
    TEST_F (FullEditorKeyboardFocus, ArrowKeysInTheRollEditTheSelectionAndScrollWithoutOne)
    {
        showOnTheDesktop (*editor);
        editor->getHeader().zoomSlider.setValue (3.0, juce::sendNotificationSync); // a roll wider than its view
        const auto sub808 = laneOfType (LaneType::Sub808);
        processor.setLaneEnabled (sub808, true);
        processor.setLaneLocked (sub808, false);
        editor->getGridEditor().onLaneSelected (sub808);

        auto& roll = editor->getSub808Roll();
        auto& viewport = editor->getSub808Viewport();
        const auto rollNotes = [this, &sub808]
        { return processor.getProjectSnapshot().findTrackForLane (sub808)->sub808Notes; };

        // Where the scroll bars stand: a key moves them at once, the view follows on the next turn.
        const auto scrolledTo = [&viewport]
        { return juce::Point<int> ((int) viewport.getHorizontalScrollBar().getCurrentRangeStart(), (int) viewport.getVerticalScrollBar().getCurrentRangeStart()); };

        for (const auto& [menuResult, name] : { std::pair { 2, "docked" }, { 4, "detached" } })
        {
            SCOPED_TRACE (name);
            editor->handleSub808ViewMenuResult (menuResult);
            juce::Component* window = editor.get();
            if (menuResult == 4)
                window = findDesktopWindow<DetachedSub808Window>();
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (viewport.isShowing());

            // One note in the middle of the pattern and of the pitch rows, selected, and the view
            // scrolled to it: both scroll bars can move either way.
            Sub808NoteEvent placed;
            placed.pitch = 48;
            placed.step = processor.getProjectSnapshot().settings.bars * 8;
            placed.length = 2;
            editor->applySub808Notes ({ placed });
            commitTurn();
            ASSERT_EQ (rollNotes().size(), 1u);
            ASSERT_TRUE (roll.getEditModel().selectAll());

            Sub808RollGeometry geometry;
            geometry.pixelsPerStep = roll.getPixelsPerStep();
            geometry.rowHeight = roll.getRowHeight();
            geometry.width = roll.getWidth();
            NoteEvent drawn;
            drawn.pitch = placed.pitch;
            drawn.step = placed.step;
            drawn.length = placed.length;
            const auto centre = geometry.noteBounds (drawn).getCentre();
            viewport.setViewPosition (centre.x - viewport.getViewWidth() / 2, centre.y - viewport.getViewHeight() / 2);
            const auto position = viewport.getViewPosition();
            ASSERT_GT (position.x, 0);
            ASSERT_LT (position.x, roll.getWidth() - viewport.getViewWidth());
            ASSERT_GT (position.y, 0);
            ASSERT_LT (position.y, roll.getHeight() - viewport.getViewHeight());
            ASSERT_TRUE (giveKeyboardFocus (roll));

            EXPECT_TRUE (pressKey (*window, juce::KeyPress::upKey, 0));
            EXPECT_EQ (rollNotes().front().pitch, placed.pitch + 1);
            EXPECT_TRUE (pressKey (*window, juce::KeyPress::leftKey, 0));
            EXPECT_EQ (rollNotes().front().step, placed.step - 1);
            EXPECT_EQ (scrolledTo(), position) << "the view stayed on the note";

            if (menuResult == 2)
                test::renderSnapshot (*editor, "full_editor_808_arrow_keys_moved_the_note");

            roll.getEditModel().deselectAll();
            const auto notesBefore = rollNotes();
            EXPECT_TRUE (pressKey (*window, juce::KeyPress::upKey, 0));
            EXPECT_LT (scrolledTo().y, position.y);
            EXPECT_TRUE (pressKey (*window, juce::KeyPress::leftKey, 0));
            EXPECT_LT (scrolledTo().x, position.x);
            EXPECT_EQ (rollNotes(), notesBefore) << "scrolling edits nothing";
        }

        // The grid, with no horizontal scroll bar to take Left, nudges its selected note.
        const auto kick = laneOfType (LaneType::Kick);
        editor->getGridEditor().onLaneSelected (kick);
        auto& grid = editor->getGridEditor();
        EXPECT_FALSE (editor->getGridViewport().getHorizontalScrollBar().isVisible());

        const auto kickTicks = [this, &kick]
        {
            int sum = 0;
            const auto project = processor.getProjectSnapshot(); // the notes are walked inside this copy
            for (const auto& note : project.findTrackForLane (kick)->notes)
                sum += note.step * ticksPerStep + note.microOffset;
            return sum;
        };
        const auto& kickNotes = grid.getProject().findTrackForLane (kick)->notes;
        const auto later = std::find_if (kickNotes.begin(), kickNotes.end(), [] (const NoteEvent& n)
                                         { return n.step > 0; });
        ASSERT_NE (later, kickNotes.end());
        grid.selectOnly ({ kick, (int) std::distance (kickNotes.begin(), later) });
        ASSERT_TRUE (giveKeyboardFocus (grid));
        const auto before = kickTicks();

        EXPECT_TRUE (pressKey (*editor, juce::KeyPress::leftKey, 0));
        EXPECT_LT (kickTicks(), before);
    }

    // Trap, Generate; a Kick note selected in the grid; the Sub808 lane in the docked roll (808 > Split)
    // with a note selected; then a mouse click on the roll's vertical scroll bar, which gives the focus
    // to the roll's viewport. The arrows still edit the roll's note and leave the grid's note alone.
    // After the roll has been detached and closed again with Esc, Page Down and Home scroll it.
    TEST_F (FullEditorKeyboardFocus, AClickOnTheRollsScrollBarKeepsTheKeysOnTheRoll)
    {
        showOnTheDesktop (*editor);
        processor.setParameterValue (ParamIDs::genre, 2.0f); // Trap
        processor.syncGenreSubstyle (false);
        processor.generatePattern();
        editor->refreshFromProject (true);
        editor->getHeader().zoomSlider.setValue (3.0, juce::sendNotificationSync); // a roll wider than its view

        auto& grid = editor->getGridEditor();
        const auto kick = laneOfType (LaneType::Kick);
        processor.setLaneLocked (kick, false);
        editor->refreshFromProject (true);
        ASSERT_FALSE (grid.getProject().findTrackForLane (kick)->notes.empty());
        grid.selectOnly ({ kick, 0 });
        const auto kickNotes = [this, &kick]
        { return processor.getProjectSnapshot().findTrackForLane (kick)->notes; };
        const auto kicksBefore = kickNotes();

        const auto sub808 = laneOfType (LaneType::Sub808);
        processor.setLaneEnabled (sub808, true);
        processor.setLaneLocked (sub808, false);
        grid.onLaneSelected (sub808);
        editor->handleSub808ViewMenuResult (3); // Split
        editor->runTimerTick();
        commitTurn();

        auto& roll = editor->getSub808Roll();
        auto& viewport = editor->getSub808Viewport();
        ASSERT_TRUE (viewport.isShowing());
        ASSERT_EQ (viewport.getParentComponent(), editor.get());

        Sub808NoteEvent placed;
        placed.pitch = 48;
        placed.step = 8;
        placed.length = 2;
        roll.onNotesChanged ({ placed });
        commitTurn();
        const auto rollNote = [this, &sub808]
        { return processor.getProjectSnapshot().findTrackForLane (sub808)->sub808Notes.at (0); };
        ASSERT_EQ (rollNote().step, placed.step);
        ASSERT_TRUE (giveKeyboardFocus (roll)); // a click on the note
        ASSERT_TRUE (roll.getEditModel().selectAll());

        // A press and release on the middle of the vertical scroll bar's thumb, through the window.
        auto& bar = viewport.getVerticalScrollBar();
        ASSERT_TRUE (bar.isVisible());
        const auto limits = bar.getRangeLimit();
        const auto thumbMiddle = (bar.getCurrentRange().getStart() + bar.getCurrentRangeSize() / 2.0 - limits.getStart()) / limits.getLength();
        auto* peer = editor->getPeer();
        const auto onBar = peer->globalToLocal (bar.localPointToGlobal (juce::Point<float> ((float) bar.getWidth() / 2.0f, (float) (thumbMiddle * bar.getHeight()))));
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onBar, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onBar, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 50);
        ASSERT_TRUE (test::pumpUntil ([&viewport]
                                      { return viewport.hasKeyboardFocus (false); }))
            << "the click gave the viewport the focus";

        EXPECT_TRUE (pressKey (*editor, juce::KeyPress::rightKey, 0));
        EXPECT_EQ (rollNote().step, placed.step + 1);
        EXPECT_TRUE (pressKey (*editor, juce::KeyPress::upKey, 0));
        EXPECT_EQ (rollNote().pitch, placed.pitch + 1);
        EXPECT_EQ (kickNotes(), kicksBefore) << "the grid's note stayed";

        // Detached, and closed again with Esc while the roll has the keys.
        editor->handleSub808ViewMenuResult (4);
        auto* window = findDesktopWindow<DetachedSub808Window>();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (giveKeyboardFocus (roll));
        EXPECT_TRUE (pressKey (*window, juce::KeyPress::escapeKey, 0));
        ASSERT_EQ (viewport.getParentComponent(), editor.get());
        ASSERT_TRUE (viewport.isShowing());
        viewport.setViewPosition (0, 0);

        // The window system then activates the editor's window, and the framework restores the focus
        // it had there before the roll was detached: the "Window" button that detached it.
        auto* windowButton = editorButton (*editor, "Window");
        ASSERT_NE (windowButton, nullptr);
        windowButton->grabKeyboardFocus();
        ASSERT_TRUE (test::pumpUntil ([&roll]
                                      { return roll.hasKeyboardFocus (false); }))
            << "the docked roll took the keys back";

        const auto scrolledY = [&bar]
        { return (int) bar.getCurrentRangeStart(); };
        EXPECT_TRUE (pressKey (*editor, juce::KeyPress::pageDownKey, 0));
        EXPECT_GT (scrolledY(), 0) << "Page Down scrolled the docked roll";
        EXPECT_TRUE (pressKey (*editor, juce::KeyPress::homeKey, 0));
        EXPECT_EQ (scrolledY(), 0) << "Home scrolled it back";
    }

    // Pencil, then Hotkeys (or a click in the docked roll, then its "Keys"); the manager closed with Esc
    // or its close button. The window system then activates the app's window, and the framework, which
    // remembers no component of its own there (the manager had the focus as the window lost it),
    // focuses the window itself. The keys still reach the editor, and the focus goes back to where it
    // was: the roll has its own keys again.
    TEST_F (FullEditorKeyboardFocus, HotkeysWorkAfterTheHotkeysManagerClosesAndTheAppWindowIsActivatedAgain)
    {
        test::ignoreXErrors();
        AppWindow window (*editor);
        auto& grid = editor->getGridEditor();
        auto& roll = editor->getSub808Roll();
        ASSERT_TRUE (giveKeyboardFocus (grid)); // the window is mapped and has the focus

        auto* pencil = editorButton (*editor, "Pencil");
        auto* erase = editorButton (*editor, "Erase");
        auto* hotkeys = editorButton (*editor, "Hotkeys");
        ASSERT_TRUE (pencil != nullptr && erase != nullptr && hotkeys != nullptr);

        struct Case
        {
            const char* name;
            bool fromRoll;
            bool withEscape;
        };

        const Case cases[] = {
            { "Hotkeys button, Esc", false, true },
            { "Hotkeys button, close button", false, false },
            { "roll's Keys, Esc", true, true },
            { "roll's Keys, close button", true, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            juce::Component* opener = hotkeys;

            if (c.fromRoll)
            {
                const auto sub808 = laneOfType (LaneType::Sub808);
                processor.setLaneEnabled (sub808, true);
                grid.onLaneSelected (sub808);
                editor->handleSub808ViewMenuResult (3); // Split
                ASSERT_TRUE (roll.isShowing());
                ASSERT_TRUE (giveKeyboardFocus (roll));
                roll.setTool (GridEditorTool::Pencil);
                opener = &roll;
                roll.onShowHotkeys();
            }
            else
            {
                ASSERT_TRUE (giveKeyboardFocus (*pencil));
                test::click (*pencil);
                ASSERT_EQ (grid.getTool(), GridEditorTool::Pencil);
                ASSERT_TRUE (giveKeyboardFocus (*hotkeys));
                test::click (*hotkeys);
            }

            ASSERT_TRUE (test::pumpUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
            auto* manager = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
            ASSERT_NE (manager, nullptr);
            ASSERT_EQ (manager->getName(), "Hotkeys Manager");
            ASSERT_TRUE (test::pumpUntil ([this]
                                          { return ! editor->hasKeyboardFocus (true); }))
                << "the manager has the keys";

            if (c.withEscape)
                EXPECT_TRUE (pressKey (*manager, juce::KeyPress::escapeKey, 0));
            else
                manager->closeButtonPressed();

            ASSERT_TRUE (test::pumpUntil ([]
                                          { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
            ASSERT_TRUE (test::pumpUntil ([opener]
                                          { return opener->hasKeyboardFocus (false); }))
                << "the focus came back once the manager had gone";

            // The window system activates the app's window; the framework focuses the window itself.
            window.grabKeyboardFocus();
            ASSERT_TRUE (window.hasKeyboardFocus (false));

            if (c.fromRoll)
            {
                EXPECT_TRUE (test::pumpUntil ([&roll]
                                              { return roll.hasKeyboardFocus (false); }))
                    << "the roll took its keys back";
                EXPECT_TRUE (pressKey (window, '2', 0));
                EXPECT_EQ (roll.getTool(), GridEditorTool::Brush) << "2 reached the roll";
            }
            else
            {
                // Pressed at once, while the window itself still has the focus.
                EXPECT_TRUE (pressKey (window, '5', 0));
                EXPECT_EQ (grid.getTool(), GridEditorTool::Erase) << "5 reached the editor";
                EXPECT_TRUE (erase->getToggleState()) << "Erase lights up";
                EXPECT_TRUE (test::pumpUntil ([opener]
                                              { return opener->hasKeyboardFocus (false); }))
                    << "the focus went back to the Hotkeys button";
            }
        }
    }

    // The app window's own "Options" button takes the focus when clicked and keeps it after its menu and
    // the state file dialogs it opens. A state loaded that way is undone with Ctrl+Z at once, and the
    // tools and Space work too; a text field of the window outside the editor keeps its keys.
    TEST_F (FullEditorKeyboardFocus, TheKeysReachTheEditorWhileTheAppWindowsOptionsButtonHasTheFocus)
    {
        test::ignoreXErrors();
        AppWindow window (*editor);
        auto& grid = editor->getGridEditor();
        ASSERT_TRUE (giveKeyboardFocus (grid));

        const auto kick = laneOfType (LaneType::Kick);
        const auto kickNotes = [this, &kick]
        { return processor.getProjectSnapshot().findTrackForLane (kick)->notes; };

        // The state to load later, then another pattern, which the editor records as a step.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto savedKicks = kickNotes();
        processor.generatePattern();
        editor->runTimerTick();
        commitTurn();
        const auto generatedKicks = kickNotes();
        ASSERT_NE (generatedKicks, savedKicks);

        // Options > "Load a saved state...": the button keeps the focus.
        ASSERT_TRUE (giveKeyboardFocus (window.optionsButton));
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        editor->runTimerTick();
        commitTurn();
        ASSERT_EQ (kickNotes(), savedKicks);
        ASSERT_TRUE (window.optionsButton.hasKeyboardFocus (false));

        EXPECT_TRUE (pressKey (window, 'Z', juce::ModifierKeys::ctrlModifier));
        EXPECT_EQ (kickNotes(), generatedKicks) << "Ctrl+Z undid the load";

        EXPECT_TRUE (pressKey (window, '5', 0));
        EXPECT_EQ (grid.getTool(), GridEditorTool::Erase);

        ASSERT_FALSE (processor.isPreviewPlaying());
        EXPECT_TRUE (pressKey (window, juce::KeyPress::spaceKey, 0));
        EXPECT_TRUE (processor.isPreviewPlaying());
        EXPECT_TRUE (pressKey (window, juce::KeyPress::spaceKey, 0));
        EXPECT_FALSE (processor.isPreviewPlaying());

        juce::TextEditor field;
        window.juce::Component::addAndMakeVisible (field);
        field.setBounds (80, 4, 120, 18);
        ASSERT_TRUE (giveKeyboardFocus (field));
        EXPECT_FALSE (pressKey (window, '1', 0));
        EXPECT_EQ (grid.getTool(), GridEditorTool::Erase) << "the field kept its key";
        window.removeChildComponent (&field);
    }

    //==============================================================================
    TEST_F (FullEditorRefusedEdit, APencilStrokeInALockedOrDisabledLaneSaysWhyOverTheGrid)
    {
        auto& grid = editor->getGridEditor();
        auto& viewport = editor->getGridViewport();
        const auto& notice = editor->getEditNotice();
        const auto kick = laneOfType (LaneType::Kick);
        const auto kickName = processor.getProjectSnapshot().runtimeLaneProfile.findLane (kick)->laneName;

        struct Case
        {
            bool locked, enabled;
            juce::String says;
        };

        const Case cases[] = {
            { true, true, kickName + " is locked: unlock the lane to edit its notes." },
            { false, false, kickName + " is disabled: enable the lane to edit its notes." },
            { true, false, kickName + " is disabled and locked: enable and unlock the lane to edit its notes." },
        };

        for (const auto& c : cases)
        {
            processor.setLaneLocked (kick, c.locked);
            processor.setLaneEnabled (kick, c.enabled);
            editor->refreshFromProject (true);
            const auto notesBefore = processor.getProjectSnapshot().findTrackForLane (kick)->notes;

            // A Pencil click on an empty cell of the Kick row.
            const auto row = grid.getLaneRowBounds (grid.getLaneRowIndex (kick));
            auto x = 10;
            while (grid.hitTestNote ({ x, row.getCentreY() }).has_value())
                x += (int) grid.getPixelsPerStep();

            const juce::Point<float> point ((float) x, (float) row.getCentreY());
            grid.mouseDown (test::mouseAt (grid, point));
            grid.mouseUp (test::mouseAt (grid, point));

            EXPECT_TRUE (notice.isVisible()) << c.says;
            EXPECT_EQ (notice.getText(), c.says);
            EXPECT_EQ (notice.getParentComponent(), &viewport);
            EXPECT_EQ (notice.getY(), row.getBottom() - viewport.getViewPositionY() + 4); // just under the row

            if (c.locked && c.enabled)
                test::renderSnapshot (*editor, "full_editor_refused_edit_locked_lane");

            test::pumpMessages (30); // the grid takes the processor's notes back
            EXPECT_EQ (processor.getProjectSnapshot().findTrackForLane (kick)->notes, notesBefore);
            EXPECT_EQ (grid.getProject().findTrackForLane (kick)->notes, notesBefore);
        }
    }

    TEST_F (FullEditorRefusedEdit, ARollEditOfALockedSub808LaneSaysWhyOverTheRoll)
    {
        const auto sub808 = laneOfType (LaneType::Sub808);
        editor->getGridEditor().onLaneSelected (sub808);
        editor->handleSub808ViewMenuResult (3);
        processor.setLaneEnabled (sub808, true);
        processor.setLaneLocked (sub808, false);
        editor->refreshFromProject (true);
        const auto& notice = editor->getEditNotice();

        Sub808NoteEvent note;
        note.pitch = 36;
        note.step = 2;

        // An edit that goes through says nothing.
        editor->getSub808Roll().onNotesChanged ({ note });
        EXPECT_FALSE (notice.isVisible());

        processor.setLaneLocked (sub808, true);
        editor->refreshFromProject (true);
        note.step = 6;
        editor->getSub808Roll().onNotesChanged ({ note });

        EXPECT_TRUE (notice.isVisible());
        EXPECT_TRUE (notice.getText().endsWith (" is locked: unlock the lane to edit its notes.")) << notice.getText();
        EXPECT_EQ (notice.getParentComponent(), &editor->getSub808Viewport());
        EXPECT_GE (notice.getY(), Sub808RollGeometry::headerHeight);
    }

    TEST (FullEditorEditNotice, TextsAndPlacement)
    {
        LaneTrack track;
        EXPECT_TRUE (refusedNoteEditText (track, "Kick").isEmpty());
        track.locked = true;
        EXPECT_EQ (refusedNoteEditText (track, "Kick"), "Kick is locked: unlock the lane to edit its notes.");
        track.enabled = false;
        EXPECT_EQ (refusedNoteEditText (track, {}), "This lane is disabled and locked: enable and unlock the lane to edit its notes.");

        // Under the row when there is room, above it at the bottom of the view; centred across it.
        const juce::Rectangle<int> view (0, 0, 600, 300);
        EXPECT_EQ (EditNoticeComponent::placeNear (view, 200, { 0, 100, 600, 30 }), juce::Rectangle<int> (186, 134, 228, 26));
        EXPECT_EQ (EditNoticeComponent::placeNear (view, 200, { 0, 270, 600, 30 }).getBottom(), 266);
        EXPECT_EQ (EditNoticeComponent::placeNear ({ 0, 0, 100, 300 }, 500, { 0, 0, 100, 30 }).getWidth(), 84);
    }
} // namespace dsg
