/*
 * Exercises the commands that clear, rename, delete and add lanes, together with the rename
 * dialog. Commands go through EditorCommandController against a fake processor, and an accepted
 * edit is seen as a commit holding the project before and after it. Refusals are told apart by the
 * return value, by the recorded message box and by the commit list staying as it was. The dialog
 * is checked first as a bare component with its callbacks fired by hand, then in a real window
 * whose result has to travel back through the controller to the lane.
 */
#include "CommandsTestSupport.h"

#include "ui/full/LaneNameDialogComponent.h"

namespace dsg::test
{
    namespace
    {
        // Holds copies of the compared fields, so the list stays usable after the menu it came
        // from is gone.
        struct MenuItem
        {
            int id;
            juce::String text;
            bool separator;
        };

        // The iterator does not descend into submenus by default. Separators are kept and
        // therefore count in the indexes used by the tests.
        std::vector<MenuItem> topLevelItems (const juce::PopupMenu& menu)
        {
            std::vector<MenuItem> items;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSeparator });

            return items;
        }

        // Returns the first match, or nullptr if there is none; lanes may share a name. The
        // pointer refers into the project's own lane list, so it must not be kept across an edit
        // that changes that list.
        const RuntimeLaneLayoutEntry* laneNamed (const PatternProject& project, const juce::String& name)
        {
            for (const auto& lane : project.runtimeLaneProfile.lanes)
                if (lane.laneName == name)
                    return &lane;

            return nullptr;
        }
    } // namespace

    TEST (CommandsLane, ClearingALaneEmptiesItsNotesAndKeepsItsBaseline)
    {
        CommandsFixture f;
        const auto snare = laneIdOfType (f.processor.project, LaneType::Snare);
        auto& track = trackOfType (f.processor.project, LaneType::Snare);
        track.notes = { NoteEvent {}, NoteEvent {} };
        // The baseline starts as a copy of the two notes, so its size shows later whether clearing
        // reached it.
        track.baseNotes = track.notes;
        track.sub808Notes = { Sub808NoteEvent {} };
        int cleared = 0;

        // An empty id and an unknown id are both refused without a commit, which is why one commit
        // is expected after three calls.
        EXPECT_FALSE (f.commands.clearLaneNotes ({}, f.commit()));
        EXPECT_FALSE (f.commands.clearLaneNotes ("registry:nothing", f.commit()));
        EXPECT_TRUE (f.commands.clearLaneNotes (snare, f.commit(), [&cleared]
                                                { ++cleared; }));

        ASSERT_EQ (f.commits.size(), 1u);
        // A commit is a pair: second is the project after the edit and first the one before it.
        // The old notes must still be present in first, so the snapshot has to be taken before
        // clearing.
        const auto& after = *f.commits[0].second.firstTrackOfType (LaneType::Snare);
        EXPECT_TRUE (after.notes.empty());
        EXPECT_TRUE (after.sub808Notes.empty());
        EXPECT_EQ (after.baseNotes.size(), 2u);
        EXPECT_EQ (f.commits[0].first.firstTrackOfType (LaneType::Snare)->notes.size(), 2u);
        EXPECT_EQ (cleared, 1);

        // Now empty: nothing is written and the after-clear hook stays quiet.
        EXPECT_FALSE (f.commands.clearLaneNotes (snare, f.commit(), [&cleared]
                                                 { ++cleared; }));
        EXPECT_EQ (f.commits.size(), 1u);
        EXPECT_EQ (cleared, 1);
    }

    TEST (CommandsLane, ClearAllWritesOnlyWhenSomethingWasThereButAlwaysRunsTheHook)
    {
        CommandsFixture f;
        int cleared = 0;
        const auto hook = [&cleared]
        { ++cleared; };

        // Unlike clearing one lane, this runs the hook even when there was nothing to clear: the
        // result is false and no commit is made, yet the counter goes to 1.
        EXPECT_FALSE (f.commands.clearAllNotes (f.commit(), hook));
        EXPECT_TRUE (f.commits.empty());
        EXPECT_EQ (cleared, 1);

        // One lane gets a plain note and another just an 808 note, so either list alone must count
        // as content. Both are cleared within a single commit.
        trackOfType (f.processor.project, LaneType::Kick).notes = { NoteEvent {} };
        trackOfType (f.processor.project, LaneType::Sub808).sub808Notes = { Sub808NoteEvent {} };
        EXPECT_TRUE (f.commands.clearAllNotes (f.commit(), hook));
        ASSERT_EQ (f.commits.size(), 1u);
        EXPECT_EQ (cleared, 2);

        for (const auto& track : f.processor.project.tracks)
            EXPECT_TRUE (track.notes.empty() && track.sub808Notes.empty());
    }

    TEST (CommandsLane, RenameCleansTheNameAndSaysWhyItRefuses)
    {
        CommandsFixture f;
        const auto kick = laneIdOfType (f.processor.project, LaneType::Kick);
        const auto snareName = f.processor.project.runtimeLaneProfile.findLane (laneIdOfType (f.processor.project, LaneType::Snare))->laneName;

        struct Case
        {
            // What is typed, what should end up stored, and the warning expected when nothing is
            // stored.
            juce::String typed;
            juce::String stored; // empty: refused
            juce::String message;
        };

        // The rows run in order on one lane, and the second depends on the first having stored
        // "Big Kick". Control characters are dropped and outer spaces trimmed before the test for
        // emptiness, so a tab, a control code and a newline count as empty. The units d83e and
        // dd41 join to U+1F941, four bytes in UTF-8, while a lone d800 becomes the replacement
        // character U+FFFD. Eighty letters are cut to 64.
        const Case cases[] = {
            { "  Big Kick  ", "Big Kick", {} },
            { "Big Kick", {}, "Lane rename failed." }, // unchanged
            { "   ", {}, "Lane name cannot be empty." },
            { "\t\x01\n", {}, "Lane name cannot be empty." },
            { "Boom\x07\x1b Box", "Boom Box", {} },
            // A character beyond the basic plane typed as two UTF-16 units is joined; a lone unit cannot be stored.
            { juce::String::charToString (0xd83e) + juce::String::charToString (0xdd41) + " Kick", juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81 Kick")), {} },
            { "K" + juce::String::charToString (0xd800), juce::String (juce::CharPointer_UTF8 ("K\xef\xbf\xbd")), {} },
            { snareName, snareName, {} }, // another lane's name is fine
            { juce::String::repeatedString ("x", 80), juce::String::repeatedString ("x", 64), {} },
        };

        for (const auto& c : cases)
        {
            // Boxes pile up in the recorder, so they are cleared to let each row expect either
            // none or exactly one.
            f.recording.boxes.boxes.clear();
            const auto renamed = f.commands.renameLane (kick, c.typed, nullptr, f.commit());
            EXPECT_EQ (renamed, c.stored.isNotEmpty()) << c.typed;

            if (renamed)
            {
                EXPECT_EQ (f.processor.project.runtimeLaneProfile.findLane (kick)->laneName, c.stored);
                EXPECT_TRUE (f.recording.boxes.boxes.empty());
            }
            else
            {
                ASSERT_EQ (f.recording.boxes.boxes.size(), 1u) << c.typed;
                EXPECT_EQ (f.recording.boxes.boxes[0].title, "Rename Lane");
                EXPECT_EQ (f.recording.boxes.boxes[0].message, c.message);
                EXPECT_EQ (f.recording.boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
            }
        }

        // An id that matches no lane gets the same general message as an unchanged name.
        EXPECT_FALSE (f.commands.renameLane ("custom:gone", "Name", nullptr, f.commit()));
        EXPECT_EQ (f.recording.boxes.boxes.back().message, "Lane rename failed.");
    }

    TEST (CommandsLane, DeleteAsksFirstAndOnlyOkRemoves)
    {
        CommandsFixture f;
        const auto custom = f.addCustomLane ("Shaker");

        // With no such lane there is nothing to ask about, so no box may appear.
        f.commands.confirmDeleteLane ("custom:none", nullptr, f.commit());
        EXPECT_TRUE (f.recording.boxes.boxes.empty());

        f.commands.confirmDeleteLane (custom, nullptr, f.commit());
        ASSERT_EQ (f.recording.boxes.boxes.size(), 1u);
        const auto& box = f.recording.boxes.boxes[0];
        EXPECT_EQ (box.title, "Delete Lane");
        EXPECT_EQ (box.message, "Delete lane 'Shaker'?");
        EXPECT_EQ (box.okText, "OK");
        EXPECT_EQ (box.cancelText, "Cancel");

        // Declining must leave the lane in place. The question is then asked afresh, since this
        // one has been answered.
        f.recording.boxes.answer (false);
        EXPECT_NE (f.processor.project.runtimeLaneProfile.findLane (custom), nullptr);

        f.commands.confirmDeleteLane (custom, nullptr, f.commit());
        f.recording.boxes.answer (true);
        EXPECT_EQ (f.processor.project.runtimeLaneProfile.findLane (custom), nullptr);
        // The order list keeps lane ids separately from the profile, so a removed lane has to
        // leave both.
        EXPECT_EQ (std::count (f.processor.project.runtimeLaneOrder.begin(), f.processor.project.runtimeLaneOrder.end(), custom), 0);

        // A built-in lane takes its track with it.
        const auto ride = laneIdOfType (f.processor.project, LaneType::Ride);
        // Deletes directly, without the question. Repeating it returns false because the lane is
        // already gone.
        EXPECT_TRUE (f.commands.deleteLane (ride, f.commit()));
        EXPECT_EQ (f.processor.project.firstTrackOfType (LaneType::Ride), nullptr);
        EXPECT_FALSE (f.commands.deleteLane (ride, f.commit()));
    }

    TEST (CommandsLane, AddMenuOffersTheMissingLanesAndAddsTheChosenOne)
    {
        CommandsFixture f;

        // The starting project lacks no lane type, so the menu has the custom entry alone, without
        // even a separator.
        const auto full = topLevelItems (EditorCommandController::buildAddLaneMenu (f.processor.project.getMissingLaneTypes()));
        ASSERT_EQ (full.size(), 1u);
        EXPECT_EQ (full[0].id, 1);
        EXPECT_EQ (full[0].text, "Add Custom Lane");

        f.processor.project.removeLane (laneIdOfType (f.processor.project, LaneType::HatFX));
        f.processor.project.removeLane (laneIdOfType (f.processor.project, LaneType::Perc));
        const auto missing = f.processor.project.getMissingLaneTypes();
        const auto items = topLevelItems (EditorCommandController::buildAddLaneMenu (missing));

        // Four entries: the custom lane, the separator and the two lanes removed above.
        ASSERT_EQ (items.size(), 4u);
        EXPECT_TRUE (items[1].separator);
        // Ids for missing lanes are 100 plus the position in the list given to the builder, so
        // HatFX at position 0 is 100 and Perc at position 1 is 101. The visible text need not
        // match the enum name, as "Hat Accent" shows.
        EXPECT_EQ (items[2].id, 100);
        EXPECT_EQ (items[2].text, "Add Hat Accent");
        EXPECT_EQ (items[3].id, 101);
        EXPECT_EQ (items[3].text, "Add Perc");

        // 0 stands for a dismissed menu, and 102 would be position 2 in a list of two. Both must
        // be refused.
        EXPECT_FALSE (f.commands.addLaneFromMenu (0, missing, f.commit()));
        EXPECT_FALSE (f.commands.addLaneFromMenu (102, missing, f.commit()));
        // The list the menu was built from is passed along, because the id is a position in it. A
        // list fetched again after an edit could have shifted, and the id would then pick another
        // lane.
        EXPECT_TRUE (f.commands.addLaneFromMenu (101, missing, f.commit()));
        EXPECT_NE (f.processor.project.firstTrackOfType (LaneType::Perc), nullptr);

        EXPECT_TRUE (f.commands.addLaneFromMenu (1, missing, f.commit()));
        // Adding a second custom lane must not repeat the default name, so it gets the suffix 2.
        EXPECT_TRUE (f.commands.addLaneFromMenu (1, missing, f.commit()));
        EXPECT_NE (laneNamed (f.processor.project, "Custom Lane"), nullptr);
        ASSERT_NE (laneNamed (f.processor.project, "Custom Lane 2"), nullptr);
        // Having no track type is what marks the lane as custom, not backed by an instrument
        // track.
        EXPECT_FALSE (laneNamed (f.processor.project, "Custom Lane 2")->runtimeTrackType.has_value());
        // One commit for Perc and two for the custom lanes; the refused ids added none.
        EXPECT_EQ (f.commits.size(), 3u);
    }

    TEST (CommandsLane, RenameDialogLaysOutAndCommitsOnlyOnOk)
    {
        LaneNameDialogComponent dialog ("Kick");
        EXPECT_EQ (dialog.getWidth(), 360);
        EXPECT_EQ (dialog.getHeight(), 120);
        EXPECT_EQ (dialog.getTextField().getText(), "Kick");

        // With a margin of 14 the row width is 380 - 28 = 352. OK starts at 380 - 14 - 86 = 280,
        // and Cancel sits 8 pixels to its left at 280 - 8 - 86 = 186. Both buttons have their top
        // at 150 - 14 - 30 = 106.
        dialog.setSize (380, 150);
        EXPECT_EQ (dialog.getLabel().getBounds(), juce::Rectangle<int> (14, 14, 352, 20));
        EXPECT_EQ (dialog.getTextField().getBounds(), juce::Rectangle<int> (14, 40, 352, 28));
        EXPECT_EQ (dialog.getOkButton().getBounds(), juce::Rectangle<int> (280, 106, 86, 30));
        EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (186, 106, 86, 30));

        // Smaller than the two margins together, so the layout has to clamp its sizes.
        dialog.setSize (20, 20); // nothing goes negative
        EXPECT_GE (dialog.getOkButton().getWidth(), 0);

        juce::StringArray committed;
        dialog.onCommit = [&committed] (const juce::String& text)
        { committed.add (text); };

        // The surrounding spaces must come through untouched: the dialog passes on the raw text,
        // and trimming is left to renameLane.
        dialog.getTextField().setText (" Boom ");
        // The callbacks are called directly, so no window or message loop is needed. Cancel and
        // Escape must not reach onCommit, whereas OK and Return each do so once.
        dialog.getCancelButton().onClick();
        dialog.getTextField().onEscapeKey();
        EXPECT_TRUE (committed.isEmpty());

        dialog.getOkButton().onClick();
        dialog.getTextField().onReturnKey();
        EXPECT_EQ (committed, lines ({ " Boom ", " Boom " }));
    }

    // The dialog window itself, opened for real: OK renames through the controller.
    TEST (CommandsLane, RenameDialogWindowRenamesTheLane)
    {
        ignoreXErrors();
        CommandsFixture f;
        const auto kick = laneIdOfType (f.processor.project, LaneType::Kick);

        // An unknown lane must not open a window. The window count also has to start at zero for
        // the exact counts below to hold.
        f.commands.showRenameLaneDialog ("custom:none", nullptr, f.commit());
        EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);

        f.commands.showRenameLaneDialog (kick, nullptr, f.commit());
        ASSERT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 1);
        // The casts confirm that the window holds the real dialog component, and the assertions
        // stop the test before a null pointer is used.
        auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (0));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Rename Lane");

        auto* dialog = dynamic_cast<LaneNameDialogComponent*> (window->getContentComponent());
        ASSERT_NE (dialog, nullptr);
        dialog->getTextField().setText ("Thump");
        dialog->submit();
        // The window needs the message loop to finish closing, so messages are pumped before the
        // window count is checked.
        pumpMessages (100);

        EXPECT_EQ (f.processor.project.runtimeLaneProfile.findLane (kick)->laneName, "Thump");
        EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    }
} // namespace dsg::test
