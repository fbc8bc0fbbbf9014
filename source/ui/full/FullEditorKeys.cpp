/*
 * Turns a key press into calls on EditorKeyActions and reports whether the key was consumed. Fixed
 * keys and undo/redo are tested first; the rest goes to the roll when it has the focus, and to the
 * grid when the roll has no answer or no focus. Nearly all checks return at their first match, so
 * moving one changes which action a shared key gets. No state is kept here: modes and focus come
 * in with the context.
 */
#include "ui/full/FullEditorKeys.h"

#include <array>
#include <optional>

namespace dsg
{
    namespace
    {
        // The index is the tool number given to setRollTool and setGridTool, and toolLetters in
        // dispatchToRoll lines up with it, so a moved or inserted entry must be matched in all
        // three places.
        const std::array<const char*, 5> toolActions { "tool_pencil", "tool_brush", "tool_select", "tool_cut", "tool_erase" };

        // Shift is left to the callers: isPlain refuses it, isLetter lets it through.
        bool hasNoCommandModifiers (const juce::ModifierKeys& mods) noexcept
        {
            return ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
        }

        // The roll's letter tools: the letter in either case without Ctrl or Alt (Shift allowed).
        bool isLetter (const juce::KeyPress& key, juce::juce_wchar letter) noexcept
        {
            // Pass the letter in upper case: 'D' matches codes 'D' and 'd', but 'd' would match
            // only itself.
            const auto code = key.getKeyCode();
            return (code == (int) letter || code == (int) juce::CharacterFunctions::toLowerCase (letter)) && hasNoCommandModifiers (key.getModifiers());
        }

        bool isPlain (const juce::KeyPress& key, int keyCode) noexcept
        {
            const auto mods = key.getModifiers();
            return key.getKeyCode() == keyCode && ! mods.isShiftDown() && hasNoCommandModifiers (mods);
        }

        // The roll path: a key it knows is answered here (consumed or not); others go on to the grid.
        std::optional<bool> dispatchToRoll (const juce::KeyPress& key, const HotkeyController& hotkeys, EditorKeyActions& actions)
        {
            const auto is = [&] (const char* id)
            { return hotkeys.matches (id, key); };
            // Zero means the tool has no fixed letter, so the last two answer only to their
            // hotkeys; the loop tests for it before comparing key codes.
            static constexpr std::array<juce::juce_wchar, 5> toolLetters { 'D', 'B', 'S', 0, 0 };

            // The letters work beside the bindings: D still picks tool 0 after tool_pencil is
            // rebound, and it wins over an action further down that is bound to D.
            for (int tool = 0; tool < (int) toolActions.size(); ++tool)
                if ((toolLetters[(size_t) tool] != 0 && isLetter (key, toolLetters[(size_t) tool])) || is (toolActions[(size_t) tool]))
                {
                    actions.setRollTool (tool);
                    return true;
                }

            // The result is returned even when false, and false is still an answer: with nothing
            // to delete in the roll, the key does not go on to delete in the grid.
            if (is ("delete_note") || key.getKeyCode() == juce::KeyPress::backspaceKey)
                return actions.rollDeleteSelected();
            if (is ("copy_selection"))
                return actions.rollCopy (false);
            if (is ("cut_selection"))
                return actions.rollCopy (true);
            if (is ("paste_selection"))
                return actions.rollPaste();
            if (is ("duplicate_selection"))
                return actions.rollDuplicate();
            if (is ("select_all_notes"))
                return actions.rollSelectAll();
            if (is ("deselect_all"))
            {
                actions.rollDeselectAll();
                return true;
            }

            const auto mods = key.getModifiers();
            const auto code = key.getKeyCode();

            if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
            {
                // Alt is tested before Shift, so Alt+Shift+Left moves by -1 tick, Shift+Left by
                // -960 and plain Left by -240.
                const auto amount = mods.isAltDown() ? 1 : (mods.isShiftDown() ? 960 : 240);
                return actions.rollMoveSelected (code == juce::KeyPress::leftKey ? -amount : amount);
            }

            if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
            {
                // Shift+Down transposes by -12 semitones, an octave; plain Up by 1.
                const auto amount = mods.isShiftDown() ? 12 : 1;
                return actions.rollTranspose (code == juce::KeyPress::upKey ? amount : -amount);
            }

            // Unlike false, an empty result passes the key to the grid; this is how Space can
            // toggle the preview while the roll has the focus.
            return std::nullopt;
        }

        bool dispatchToGrid (const juce::KeyPress& key, const KeyDispatchContext& context, const HotkeyController& hotkeys, EditorKeyActions& actions)
        {
            const auto is = [&] (const char* id)
            { return hotkeys.matches (id, key); };

            for (int tool = 0; tool < (int) toolActions.size(); ++tool)
                if (is (toolActions[(size_t) tool]))
                {
                    actions.setGridTool (tool);
                    return true;
                }

            if (is ("delete_note"))
                return actions.gridDeleteSelected();
            if (is ("copy_selection"))
                return actions.gridCopy (false);
            if (is ("cut_selection"))
                return actions.gridCopy (true);
            if (is ("paste_selection"))
                return actions.gridPaste();
            if (is ("duplicate_selection"))
                return actions.gridDuplicate();
            // When no lane gets selected the key is not given up but goes on through the checks
            // below.
            if (is ("select_all_notes") && actions.gridSelectCurrentLane())
                return true;
            if (is ("deselect_all"))
            {
                actions.gridDeselectAll();
                return true;
            }

            static constexpr std::array<std::pair<const char*, const char*>, 5> roles { { { "semantic_role_anchor", "anchor" },
                                                                                          { "semantic_role_support", "support" },
                                                                                          { "semantic_role_fill", "fill" },
                                                                                          { "semantic_role_accent", "accent" },
                                                                                          { "semantic_role_clear", "" } } };
            for (const auto& [id, role] : roles)
                if (is (id))
                    return actions.gridSetRole (role);

            const auto mods = key.getModifiers();

            // Tested before the zoom bindings, so F and Shift+F act the same whatever those are
            // bound to.
            if (isLetter (key, 'F'))
            {
                if (context.textFieldFocused)
                    return false;

                // Shift+F falls back to the whole pattern when zoomToSelection returns false;
                // plain F does not try the selection.
                if (! mods.isShiftDown() || ! actions.zoomToSelection())
                    actions.zoomToPattern();
                return true;
            }

            if (is ("zoom_to_selection"))
                return actions.zoomToSelection();
            if (is ("zoom_to_pattern"))
            {
                actions.zoomToPattern();
                return true;
            }

            const auto code = key.getKeyCode();

            // Ctrl and Alt are not looked at: Ctrl+Left nudges by -1 too, unless a binding above
            // took it.
            if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
                return actions.gridNudge (code == juce::KeyPress::leftKey ? -1 : 1, mods.isShiftDown());

            if (isPlain (key, juce::KeyPress::spaceKey) && ! context.textFieldFocused)
            {
                actions.togglePreview();
                return true;
            }

            return false;
        }
    } // namespace

    bool dispatchEditorKey (const juce::KeyPress& key, const KeyDispatchContext& context, const HotkeyController& hotkeys, EditorKeyActions& actions)
    {
        const auto mods = key.getModifiers();

        if ((key.getKeyCode() == 'L' || key.getKeyCode() == 'l') && mods.isCtrlDown() && mods.isShiftDown() && mods.isAltDown())
        {
            actions.openStyleLab();
            return true;
        }

        // One press leaves one mode: with both on, the first Escape leaves the full grid and the
        // next one acts on the detached roll. With neither on, Escape goes on and can serve as a
        // hotkey.
        if (isPlain (key, juce::KeyPress::escapeKey))
        {
            if (context.fullGridMode)
            {
                actions.toggleFullGrid();
                return true;
            }

            if (context.sub808Detached)
            {
                actions.toggleSub808Detach();
                return true;
            }
        }

        if (hotkeys.matches ("undo", key))
            return actions.performUndo();

        // A fixed second key for redo that stays when redo is rebound. Undo is tested earlier, so
        // undo bound to Ctrl+Y wins.
        const auto ctrlY = (key.getKeyCode() == 'Y' || key.getKeyCode() == 'y') && mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown();

        if (hotkeys.matches ("redo", key) || ctrlY)
            return actions.performRedo();

        // The condition asks whether the roll gave an answer, not whether that answer is true; a
        // false answer is returned here and the grid is not tried.
        if (context.rollHasFocus)
            if (const auto consumed = dispatchToRoll (key, hotkeys, actions))
                return *consumed;

        return dispatchToGrid (key, context, hotkeys, actions);
    }
} // namespace dsg
