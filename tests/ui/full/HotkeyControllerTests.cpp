/*
 * Exercises the hotkey table through its public calls: the defaults, loading from and saving to a
 * juce::ValueTree, and rebinding when two actions want the same input. Each test builds its own
 * controller, so nothing carries over between tests, but within a test the steps build on one
 * another and their order matters. Conflict questions go to RecordingMessageBoxes, which holds
 * them until the test calls answer(), so a rebind and its outcome are two separate moments.
 */
#include "ui/RecordingMessageBoxes.h"
#include "ui/full/HotkeyController.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        constexpr int shift = juce::ModifierKeys::shiftModifier;
        constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
        constexpr int alt = juce::ModifierKeys::altModifier;

        // The lookup result is dereferenced unchecked, here and in mouseOf, so id must be one from
        // the action table.
        juce::KeyPress keyOf (const HotkeyController& hotkeys, const char* id) { return hotkeys.findBinding (id)->key; }

        int mouseOf (const HotkeyController& hotkeys, const char* id) { return hotkeys.findBinding (id)->mouseModifier; }

        // A key binding is stored as two properties, while a mouse binding has a single
        // ".modifier" property and is set directly in the tests. The nullptr means no UndoManager
        // records the change.
        void storeKey (juce::ValueTree& state, const juce::String& id, int keyCode, int modifiers)
        {
            state.setProperty ("ui.hotkeys." + id + ".keyCode", keyCode, nullptr);
            state.setProperty ("ui.hotkeys." + id + ".modifiers", modifiers, nullptr);
        }
    } // namespace

    TEST (HotkeyController, DefaultsFollowTheActionTable)
    {
        HotkeyController hotkeys;
        const auto& bindings = hotkeys.getBindings();
        // ASSERT rather than EXPECT, so front() and back() are not reached with a table of the
        // wrong size.
        ASSERT_EQ (bindings.size(), 28u);
        EXPECT_EQ (bindings.front().actionId, "draw_mode");
        EXPECT_EQ (bindings.back().actionId, "zoom_to_pattern");
        EXPECT_EQ (std::count_if (bindings.begin(), bindings.end(), [] (const auto& b)
                                  { return b.isMouseBinding; }),
                   5);

        // A text character of 0 acts as a wildcard in JUCE's KeyPress comparison, so only key code
        // and modifiers count here.
        EXPECT_EQ (keyOf (hotkeys, "redo"), juce::KeyPress ('Z', juce::ModifierKeys (ctrl | shift), 0));
        EXPECT_EQ (keyOf (hotkeys, "stretch_resize"), juce::KeyPress ('R', juce::ModifierKeys (shift), 0));
        EXPECT_EQ (keyOf (hotkeys, "delete_note").getKeyCode(), juce::KeyPress::deleteKey);
        EXPECT_EQ (mouseOf (hotkeys, "microtiming_edit"), alt);
        // An unknown id yields an empty key press with code 0 instead of failing.
        EXPECT_EQ (HotkeyController::defaultKeyPressFor ("nope").getKeyCode(), 0);

        EXPECT_EQ (HotkeyController::bindingText (*hotkeys.findBinding ("draw_mode")), "Shift + mouse");
        EXPECT_EQ (HotkeyController::bindingText (*hotkeys.findBinding ("undo")), juce::KeyPress ('Z', juce::ModifierKeys (ctrl), 0).getTextDescription());

        // A key matches in either letter case; a mouse binding never matches a key.
        EXPECT_TRUE (hotkeys.matches ("undo", juce::KeyPress ('z', juce::ModifierKeys (ctrl), 'z')));
        // Modifiers must match exactly: the extra Shift makes this Redo's shortcut, not Undo's.
        EXPECT_FALSE (hotkeys.matches ("undo", juce::KeyPress ('Z', juce::ModifierKeys (ctrl | shift), 0)));
        // An empty key press is the hard case, since it would equal an unset key.
        EXPECT_FALSE (hotkeys.matches ("draw_mode", juce::KeyPress()));

        // The result also carries one keyboard binding, stretch_resize, split into key code and
        // modifiers: Shift+R becomes 'R' and shift.
        const auto mouse = hotkeys.makeMouseBindings();
        EXPECT_EQ (mouse.stretchResizeKey, 'R');
        EXPECT_EQ (mouse.stretchResizeModifiers, shift);
        EXPECT_EQ (mouse.panViewModifiers, ctrl);
    }

    TEST (HotkeyController, LoadSaveAndOneTimeMigrations)
    {
        juce::ValueTree state ("PARAMS");
        HotkeyController hotkeys;
        hotkeys.loadHotkeyBindings (state);
        EXPECT_EQ (state.getNumProperties(), 0); // no stored hotkeys: defaults, nothing written

        // These first three values are ones the migration replaces: Ctrl+U becomes Ctrl+Z, Ctrl+R
        // gains Shift, and plain R becomes Shift+R. Copy's Ctrl+K is a custom choice and has to
        // survive.
        storeKey (state, "undo", 'U', ctrl);
        storeKey (state, "redo", 'R', ctrl);
        storeKey (state, "stretch_resize", 'R', 0);
        storeKey (state, "copy_selection", 'K', ctrl);
        state.setProperty ("ui.hotkeys.tool_brush.keyCode", 'B', nullptr); // no modifiers property
        state.setProperty ("ui.hotkeys.pan_view.modifier", alt, nullptr);

        // The tree has no version property yet, so this load migrates.
        hotkeys.loadHotkeyBindings (state);
        EXPECT_EQ (keyOf (hotkeys, "undo"), juce::KeyPress ('Z', juce::ModifierKeys (ctrl), 0));
        // Migrated values are written back to the tree, not just held in memory.
        EXPECT_EQ ((int) state["ui.hotkeys.undo.keyCode"], 'Z');
        EXPECT_EQ ((int) state["ui.hotkeys.redo.modifiers"], ctrl | shift);
        EXPECT_EQ ((int) state["ui.hotkeys.stretch_resize.modifiers"], shift);
        EXPECT_EQ (keyOf (hotkeys, "copy_selection"), juce::KeyPress ('K', juce::ModifierKeys (ctrl), 0));
        // The 'B' stored without modifiers is not taken up.
        EXPECT_EQ (keyOf (hotkeys, "tool_brush"), juce::KeyPress ('2'));
        EXPECT_EQ (mouseOf (hotkeys, "pan_view"), alt);

        // Once the tree carries the version, a deliberate Ctrl+U for undo stays.
        storeKey (state, "undo", 'U', ctrl);
        hotkeys.loadHotkeyBindings (state);
        EXPECT_EQ (keyOf (hotkeys, "undo"), juce::KeyPress ('U', juce::ModifierKeys (ctrl), 0));

        // Save writes every binding; a fresh controller reads them back.
        hotkeys.saveHotkeyBindings (state);
        HotkeyController reloaded;
        // The saved tree still carries the version, so Undo's Ctrl+U is not migrated back to
        // Ctrl+Z.
        reloaded.loadHotkeyBindings (state);
        // Both controllers list their actions in the same order, so comparing by index is enough.
        for (size_t i = 0; i < reloaded.getBindings().size(); ++i)
        {
            EXPECT_EQ (reloaded.getBindings()[i].key, hotkeys.getBindings()[i].key) << i;
            EXPECT_EQ (reloaded.getBindings()[i].mouseModifier, hotkeys.getBindings()[i].mouseModifier) << i;
        }
    }

    TEST (HotkeyController, StoredValuesAreCheckedAsOutsideInput)
    {
        juce::ValueTree state ("PARAMS");
        // With a version present the migrations stay out of the way, leaving just the value checks
        // under test.
        state.setProperty ("ui.hotkeys.version", 1, nullptr);
        // In JUCE's flags 3 is shift | ctrl, a combination rather than one modifier, so draw_mode
        // keeps its default, Shift.
        state.setProperty ("ui.hotkeys.draw_mode.modifier", 3, nullptr);
        state.setProperty ("ui.hotkeys.pan_view.modifier", "junk", nullptr);
        storeKey (state, "copy_selection", 'K', ctrl | 0x10 | 0x1000); // mouse-button flags
        // A key code outside the accepted range falls back to the default, unlike the 0 below,
        // which is a valid way to store "no key" and leaves the action unbound.
        storeKey (state, "paste_selection", 0x7fffffff, 0);
        storeKey (state, "cut_selection", 0, ctrl);

        HotkeyController hotkeys;
        hotkeys.loadHotkeyBindings (state);
        EXPECT_EQ (mouseOf (hotkeys, "draw_mode"), shift);
        EXPECT_EQ (mouseOf (hotkeys, "pan_view"), ctrl);
        // Raw flags are compared so that any leftover mouse-button bit would show; only Ctrl may
        // remain.
        EXPECT_EQ (keyOf (hotkeys, "copy_selection").getModifiers().getRawFlags(), ctrl);
        EXPECT_EQ (keyOf (hotkeys, "paste_selection"), HotkeyController::defaultKeyPressFor ("paste_selection"));
        EXPECT_EQ (keyOf (hotkeys, "cut_selection").getKeyCode(), 0);
        EXPECT_EQ (HotkeyController::bindingText (*hotkeys.findBinding ("cut_selection")), "(none)");
    }

    TEST (HotkeyController, ConflictsAskFirstAndNeverLeaveTwoHolders)
    {
        HotkeyController hotkeys;
        test::RecordingMessageBoxes boxes;
        int changes = 0, done = 0;
        hotkeys.onBindingsChanged = [&]
        { ++changes; };

        // A free key binds at once; the same key again raises no question.
        EXPECT_TRUE (hotkeys.rebindKey ("zoom_to_pattern", juce::KeyPress ('P'), boxes, nullptr, [&]
                                        { ++done; }));
        // An action does not conflict with itself. No callback is passed, so done stays at 1.
        EXPECT_TRUE (hotkeys.rebindKey ("zoom_to_pattern", juce::KeyPress ('P'), boxes, nullptr));
        EXPECT_TRUE (boxes.boxes.empty());
        EXPECT_EQ (done, 1);

        // Taking Ctrl+C from Copy: asked, Cancel changes nothing.
        const juce::KeyPress ctrlC ('C', juce::ModifierKeys (ctrl), 0);
        // False means not bound yet: the question is pending and nothing changes until it is
        // answered.
        EXPECT_FALSE (hotkeys.rebindKey ("undo", ctrlC, boxes, nullptr, [&]
                                         { ++done; }));
        ASSERT_EQ (boxes.boxes.size(), 1u);
        EXPECT_EQ (boxes.boxes[0].title, "Hotkey conflict");
        EXPECT_EQ (boxes.boxes[0].message, "Shortcut '" + ctrlC.getTextDescription() + "' is already used by 'Copy'.\n\nReplace it with 'Undo'?");
        // The completion callback runs on Cancel too, taking done from 1 to 2, so it signals that
        // the question is settled, not that the key was bound.
        boxes.answer (false);
        EXPECT_EQ (keyOf (hotkeys, "copy_selection"), ctrlC);
        EXPECT_EQ (done, 2);

        // OK: Copy's default is the very key it gives up, so Copy is left without a key.
        const auto before = changes;
        hotkeys.rebindKey ("undo", ctrlC, boxes, nullptr);
        boxes.answer (true);
        // Two bindings change, Undo and Copy, but listeners are told once.
        EXPECT_EQ (changes, before + 1);
        EXPECT_EQ (keyOf (hotkeys, "undo"), ctrlC);
        EXPECT_EQ (keyOf (hotkeys, "copy_selection").getKeyCode(), 0);

        // Taking Ctrl+C from Undo sends Undo back to its own default, which is free.
        hotkeys.rebindKey ("redo", juce::KeyPress ('C', juce::ModifierKeys (ctrl), 0), boxes, nullptr);
        boxes.answer (true);
        EXPECT_EQ (keyOf (hotkeys, "redo"), ctrlC);
        EXPECT_EQ (keyOf (hotkeys, "undo"), juce::KeyPress ('Z', juce::ModifierKeys (ctrl), 0));

        // Mouse modifiers: draw_mode takes Ctrl from pan_view, whose default is Ctrl: it keeps none.
        EXPECT_FALSE (hotkeys.rebindMouseModifier ("draw_mode", ctrl, boxes, nullptr));
        // Answered boxes stay in the list, so the newest question is at the back.
        EXPECT_TRUE (boxes.boxes.back().message.contains ("'Ctrl + mouse' is already used by 'Pan View'"));
        boxes.answer (true);
        EXPECT_EQ (mouseOf (hotkeys, "draw_mode"), ctrl);
        EXPECT_EQ (mouseOf (hotkeys, "pan_view"), 0);
        // This action keeps Ctrl although draw_mode now holds it as well: not every pair of mouse
        // actions sharing a modifier is a conflict.
        EXPECT_EQ (mouseOf (hotkeys, "horizontal_zoom_modifier"), ctrl);

        // Wrong kinds and unknown ids change nothing.
        EXPECT_FALSE (hotkeys.rebindMouseModifier ("undo", shift, boxes, nullptr));
        EXPECT_FALSE (hotkeys.rebindKey ("draw_mode", ctrlC, boxes, nullptr));
        EXPECT_FALSE (hotkeys.resetBindingToDefault ("nope"));

        EXPECT_TRUE (hotkeys.resetBindingToDefault ("pan_view"));
        EXPECT_EQ (mouseOf (hotkeys, "pan_view"), ctrl);
        hotkeys.restoreAllHotkeyDefaults();
        EXPECT_EQ (keyOf (hotkeys, "copy_selection"), ctrlC);
        EXPECT_EQ (mouseOf (hotkeys, "draw_mode"), shift);
    }

    TEST (HotkeyController, AnswerAfterTheControllerIsGoneDoesNothing)
    {
        // Declared outside the inner block so that the pending question outlives the controller.
        test::RecordingMessageBoxes boxes;
        auto done = false;
        {
            HotkeyController hotkeys;
            hotkeys.rebindKey ("undo", juce::KeyPress ('C', juce::ModifierKeys (ctrl), 0), boxes, nullptr, [&]
                               { done = true; });
        }
        // OK would normally rebind Undo and run the callback; with the controller destroyed,
        // neither may happen, so done stays false.
        boxes.answer (true);
        EXPECT_FALSE (done);
    }
} // namespace dsg
