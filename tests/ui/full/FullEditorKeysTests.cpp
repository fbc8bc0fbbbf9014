/*
 * Checks which editor action a key press runs and whether the press counts as consumed. A recorder
 * takes the place of the editor's actions: each one notes its name and arguments and answers as
 * the test set it up. The dispatch gets the press, a context saying what has focus or which mode
 * is on, and the hotkey bindings, and the tests compare its return value and the recorded calls.
 * The two are checked apart because an action can run and still leave the key to the host.
 */
#include "ui/full/FullEditorKeys.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Records the actions the dispatch runs; each bool action answers `succeeds`.
        struct RecordingKeyActions : EditorKeyActions
        {
            // Holds the calls in the order they ran, so a fallback such as "zoomSelection" then
            // "zoomPattern" shows as two entries.
            juce::StringArray calls;
            bool succeeds = true;
            // Answers for both undo and redo, apart from `succeeds`. It stays false here, which is
            // why Ctrl+Z is expected to run "undo" and still not be consumed.
            bool undoAvailable = false;

            // Void actions drop the result; bool actions pass `succeeds` or `undoAvailable`
            // through it, so a refused action is still recorded.
            bool record (const juce::String& call, bool result = true)
            {
                calls.add (call);
                return result;
            }

            void openStyleLab() override { record ("styleLab"); }
            void toggleFullGrid() override { record ("fullGrid"); }
            void toggleSub808Detach() override { record ("detach"); }
            bool performUndo() override { return record ("undo", undoAvailable); }
            bool performRedo() override { return record ("redo", undoAvailable); }
            void setRollTool (int tool) override { record ("rollTool" + juce::String (tool)); }
            bool rollDeleteSelected() override { return record ("rollDelete", succeeds); }
            bool rollCopy (bool cut) override { return record (cut ? "rollCut" : "rollCopy", succeeds); }
            bool rollPaste() override { return record ("rollPaste", succeeds); }
            bool rollDuplicate() override { return record ("rollDuplicate", succeeds); }
            bool rollSelectAll() override { return record ("rollSelectAll", succeeds); }
            void rollDeselectAll() override { record ("rollDeselect"); }
            bool rollMoveSelected (int ticks) override { return record ("rollMove" + juce::String (ticks), succeeds); }
            bool rollTranspose (int semitones) override { return record ("rollTranspose" + juce::String (semitones), succeeds); }
            void setGridTool (int tool) override { record ("gridTool" + juce::String (tool)); }
            bool gridDeleteSelected() override { return record ("gridDelete", succeeds); }
            bool gridCopy (bool cut) override { return record (cut ? "gridCut" : "gridCopy", succeeds); }
            bool gridPaste() override { return record ("gridPaste", succeeds); }
            bool gridDuplicate() override { return record ("gridDuplicate", succeeds); }
            bool gridSelectCurrentLane() override { return record ("gridSelectLane", succeeds); }
            void gridDeselectAll() override { record ("gridDeselect"); }
            bool gridSetRole (const juce::String& role) override { return record ("role:" + role, succeeds); }
            bool gridNudge (int direction, bool micro) override { return record ((micro ? "gridMicro" : "gridNudge") + juce::String (direction), succeeds); }
            bool zoomToSelection() override { return record ("zoomSelection", succeeds); }
            void zoomToPattern() override { record ("zoomPattern"); }
            void togglePreview() override { record ("preview"); }
        };

        constexpr int shift = juce::ModifierKeys::shiftModifier;
        constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
        constexpr int alt = juce::ModifierKeys::altModifier;

        // The text character is left at 0, so the press is told apart by key code and modifiers
        // alone.
        juce::KeyPress key (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }
    } // namespace

    TEST (FullEditorKeys, DispatchTable)
    {
        // Used as constructed, so the table checks the bindings a fresh controller starts with.
        HotkeyController hotkeys;
        KeyDispatchContext grid;
        KeyDispatchContext roll;
        // The one difference between the two contexts: the same key can go to the roll or to the
        // grid.
        roll.rollHasFocus = true;

        struct Case
        {
            juce::KeyPress press;
            KeyDispatchContext context;
            bool succeeds;
            const char* call; // "" when nothing runs
            // The expected return value. It follows the action's answer for bool actions and is
            // true for void ones that ran.
            bool consumed;
        };

        // Pairs of rows show what focus changes. Backspace deletes in the roll but does nothing in
        // the grid, while Delete works in both. Letters match in either case and with Shift in the
        // roll, so 's' with Shift picks tool 2. Tool numbers start at 0, so '3' in the grid is
        // tool 2. In the roll, Alt+Left moves by 1 tick and Shift+Right by 960, which is four 16th
        // notes of 240 ticks; Shift+Up transposes by 12 semitones.
        const Case cases[] = {
            { key ('L', ctrl | shift | alt), grid, true, "styleLab", true },
            { key ('Z', ctrl), grid, true, "undo", false }, // empty stack: left to the host
            { key ('Y', ctrl), grid, true, "redo", false },
            { key ('D'), roll, true, "rollTool0", true },
            { key ('s', shift), roll, true, "rollTool2", true },
            { key ('D'), grid, true, "", false }, // only bindings count in the grid
            { key ('3'), grid, true, "gridTool2", true },
            { key (juce::KeyPress::backspaceKey), roll, true, "rollDelete", true },
            { key (juce::KeyPress::backspaceKey), grid, true, "", false },
            { key (juce::KeyPress::deleteKey), grid, false, "gridDelete", false },
            { key (juce::KeyPress::deleteKey), roll, false, "rollDelete", false },
            { key ('C', ctrl), roll, true, "rollCopy", true },
            { key ('X', ctrl), grid, true, "gridCut", true },
            { key ('A', ctrl), grid, false, "gridSelectLane", false },
            { key (juce::KeyPress::escapeKey), grid, true, "gridDeselect", true },
            { key ('1', alt), grid, true, "role:anchor", true },
            { key ('0', alt), grid, false, "role:", false },
            { key ('f'), grid, true, "zoomPattern", true },
            { key ('F', ctrl | shift), grid, false, "zoomSelection", false },
            { key (juce::KeyPress::leftKey, shift), grid, true, "gridMicro-1", true },
            { key (juce::KeyPress::leftKey, alt), roll, true, "rollMove-1", true },
            { key (juce::KeyPress::rightKey, shift), roll, true, "rollMove960", true },
            { key (juce::KeyPress::upKey, shift), roll, true, "rollTranspose12", true },
            { key (juce::KeyPress::spaceKey), grid, true, "preview", true },
            { key (juce::KeyPress::spaceKey, shift), grid, true, "", false },
        };

        for (const auto& c : cases)
        {
            // A new recorder for each row, so calls and answers don't carry over from the row
            // before.
            RecordingKeyActions actions;
            actions.succeeds = c.succeeds;
            EXPECT_EQ (dispatchEditorKey (c.press, c.context, hotkeys, actions), c.consumed) << c.press.getTextDescription() << " " << c.call;
            EXPECT_EQ (actions.calls.joinIntoString (","), juce::String (c.call)) << c.press.getTextDescription();
        }
    }

    TEST (FullEditorKeys, EscapeLeavesModesBeforeBindingsAndFocusedTextKeepsLetters)
    {
        HotkeyController hotkeys;
        RecordingKeyActions actions;

        KeyDispatchContext full;
        // Escape is also bound to deselecting in the grid; with this mode on it must leave the
        // mode and not reach that binding.
        full.fullGridMode = true;
        EXPECT_TRUE (dispatchEditorKey (key (juce::KeyPress::escapeKey), full, hotkeys, actions));
        KeyDispatchContext detached;
        detached.sub808Detached = true;
        EXPECT_TRUE (dispatchEditorKey (key (juce::KeyPress::escapeKey), detached, hotkeys, actions));
        // One call for each press: neither Escape went on to run "gridDeselect" as well.
        EXPECT_EQ (actions.calls, juce::StringArray ("fullGrid", "detach"));

        // Shift+F without a selection falls back to the whole pattern.
        actions.calls.clear();
        // Makes the zoom to the selection fail, as it would with nothing selected. The press still
        // counts as consumed because the fallback ran. Ctrl+Shift+F in the table above has no such
        // fallback and is left unconsumed.
        actions.succeeds = false;
        EXPECT_TRUE (dispatchEditorKey (key ('F', shift), {}, hotkeys, actions));
        EXPECT_EQ (actions.calls, juce::StringArray ("zoomSelection", "zoomPattern"));

        KeyDispatchContext typing;
        // With a text field in focus, F and Space must go on to the field; otherwise typing would
        // zoom the view or start the preview.
        typing.textFieldFocused = true;
        actions.calls.clear();
        EXPECT_FALSE (dispatchEditorKey (key ('f'), typing, hotkeys, actions));
        EXPECT_FALSE (dispatchEditorKey (key (juce::KeyPress::spaceKey), typing, hotkeys, actions));
        EXPECT_TRUE (actions.calls.isEmpty());
    }
} // namespace dsg
