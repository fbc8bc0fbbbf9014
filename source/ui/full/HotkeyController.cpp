/*
 * Keeps one binding per editor action, either a key press or a mouse modifier, built from a fixed
 * table of defaults. Stored bindings are read from a ValueTree over those defaults, and saving
 * writes the whole set back with a version number that stops old defaults from being migrated
 * twice. Key presses are tested against the bindings, and the grid receives a snapshot of the
 * modifiers and keys it needs. Both kinds of rebinding share one path that looks for another
 * holder, asks the user if there is one, and then notifies the listener.
 */
#include "ui/full/HotkeyController.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        constexpr auto propertyPrefix = "ui.hotkeys.";
        constexpr auto versionProperty = "ui.hotkeys.version";

        constexpr int shift = juce::ModifierKeys::shiftModifier;
        constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
        constexpr int alt = juce::ModifierKeys::altModifier;

        // The key modifiers a binding may hold; mouse-button and other flags are dropped.
        constexpr int keyModifierMask = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                        | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

        // The largest key code a key press carries: a 16-bit code with the platform's extended-key flag.
        constexpr int maxKeyCode = 0x1000ffff;

        // One row of defaults. A non-zero mouseModifier is what makes an action a mouse action, so
        // a row fills either the key columns or the mouse column.
        struct ActionSpec
        {
            const char* id;
            const char* name;
            int keyCode; // 0 for mouse actions
            int keyModifiers;
            int mouseModifier; // 0 for key actions
        };

        // The table is built on the first call and shared by all controllers. Its ids become part
        // of the stored property names, so renaming one orphans the user's saved binding. Row
        // order also matters: a conflict search stops at the first holder. Some defaults share a
        // modifier on purpose of use, as draw_mode and lane_height_zoom_modifier both start on
        // Shift.
        const std::vector<ActionSpec>& actionTable()
        {
            static const std::vector<ActionSpec> table {
                { "draw_mode", "Draw Mode", 0, 0, shift },
                { "velocity_edit", "Velocity Edit", 'V', 0, 0 },
                { "pan_view", "Pan View", 0, 0, ctrl },
                { "horizontal_zoom_modifier", "Horizontal Zoom modifier", 0, 0, ctrl },
                { "lane_height_zoom_modifier", "Lane Height Zoom modifier", 0, 0, shift },
                { "tool_pencil", "Pencil Tool", '1', 0, 0 },
                { "tool_brush", "Brush Tool", '2', 0, 0 },
                { "tool_select", "Select Tool", '3', 0, 0 },
                { "tool_cut", "Cut Tool", '4', 0, 0 },
                { "tool_erase", "Erase Tool", '5', 0, 0 },
                { "stretch_resize", "Resize notes", 'R', shift, 0 },
                { "microtiming_edit", "Microtiming Edit modifier", 0, 0, alt },
                { "delete_note", "Delete Note", juce::KeyPress::deleteKey, 0, 0 },
                { "copy_selection", "Copy", 'C', ctrl, 0 },
                { "cut_selection", "Cut selection", 'X', ctrl, 0 },
                { "paste_selection", "Paste", 'V', ctrl, 0 },
                { "duplicate_selection", "Duplicate", 'D', ctrl, 0 },
                { "select_all_notes", "Select all notes", 'A', ctrl, 0 },
                { "deselect_all", "Deselect all", juce::KeyPress::escapeKey, 0, 0 },
                { "undo", "Undo", 'Z', ctrl, 0 },
                { "redo", "Redo", 'Z', ctrl | shift, 0 },
                { "semantic_role_anchor", "Semantic role: Anchor", '1', alt, 0 },
                { "semantic_role_support", "Semantic role: Support", '2', alt, 0 },
                { "semantic_role_fill", "Semantic role: Fill", '3', alt, 0 },
                { "semantic_role_accent", "Semantic role: Accent", '4', alt, 0 },
                { "semantic_role_clear", "Semantic role: Clear", '0', alt, 0 },
                { "zoom_to_selection", "Zoom to selection", 'F', ctrl | shift, 0 },
                { "zoom_to_pattern", "Zoom to pattern", 'P', ctrl | shift, 0 },
            };
            return table;
        }

        // Builds names such as "ui.hotkeys.undo.keyCode". Loading and saving both go through here,
        // so the stored names stay in step.
        juce::Identifier propertyName (const juce::String& actionId, const char* suffix)
        {
            return juce::Identifier (propertyPrefix + actionId + "." + suffix);
        }

        // Accepts exactly one modifier. A combination such as Shift with Ctrl, 1 | 2 = 3, is
        // refused, and loading then uses the default.
        bool isValidMouseModifier (int modifier) noexcept { return modifier == shift || modifier == ctrl || modifier == alt; }

        // Key code 0 marks an action whose key was taken away.
        bool hasKey (const HotkeyController::Binding& binding) noexcept
        {
            return ! binding.isMouseBinding && binding.key.getKeyCode() != 0;
        }

        // Stored pairs that earlier versions wrote as defaults and that are replaced by today's default,
        // once, when the tree was written before hotkey versions existed.
        bool isOutdatedDefault (const juce::String& actionId, int keyCode, int modifiers, const juce::KeyPress& defaultKey)
        {
            // A plain R is replaced only while today's default carries a modifier, as Shift+R
            // does; otherwise the stored pair would already equal the default.
            if (actionId == "stretch_resize")
                return keyCode == defaultKey.getKeyCode() && modifiers == 0 && defaultKey.getModifiers().getRawFlags() != 0;
            if (actionId == "undo")
                return keyCode == 'U' && modifiers == ctrl;
            if (actionId == "redo")
                return keyCode == 'R' && modifiers == ctrl;
            return false;
        }

        // An empty press is stored as key code 0, which loading turns back into "no key". The null
        // undo manager keeps these writes out of any undo history.
        void writeKey (juce::ValueTree& state, const juce::String& actionId, const juce::KeyPress& key)
        {
            state.setProperty (propertyName (actionId, "keyCode"), key.getKeyCode(), nullptr);
            state.setProperty (propertyName (actionId, "modifiers"), key.getModifiers().getRawFlags(), nullptr);
        }
    } // namespace

    HotkeyController::HotkeyController() { buildHotkeyActions(); }

    // Clears the weak references first, so a conflict question answered after destruction finds no
    // controller and does nothing.
    HotkeyController::~HotkeyController() { masterReference.clear(); }

    void HotkeyController::buildHotkeyActions()
    {
        // Clearing first lets the list be rebuilt without duplicates. It also invalidates any
        // pointer that findBinding returned earlier.
        bindings.clear();

        for (const auto& spec : actionTable())
        {
            Binding binding;
            binding.actionId = spec.id;
            binding.displayName = spec.name;
            binding.isMouseBinding = spec.mouseModifier != 0;
            binding.defaultMouseModifier = spec.mouseModifier;
            binding.mouseModifier = spec.mouseModifier;

            // The text character stays 0, which KeyPress comparison treats as a wildcard, so a
            // real press matches whatever character it carries.
            if (! binding.isMouseBinding)
                binding.defaultKey = juce::KeyPress (spec.keyCode, juce::ModifierKeys (spec.keyModifiers), 0);

            binding.key = binding.defaultKey;
            bindings.push_back (binding);
        }
    }

    // The tree is a shared handle: although it is passed by value, migrated keys and the version
    // are written into the caller's data. The listener is not called from here, so a caller that
    // needs refreshed bindings must fetch them after loading.
    void HotkeyController::loadHotkeyBindings (juce::ValueTree state)
    {
        if (! state.isValid())
            return;

        // A tree without a version counts as version 0. The decision is made once, before the
        // loop, so every binding is judged against the same stored version.
        const auto storedVersion = state.hasProperty (versionProperty) ? (int) state.getProperty (versionProperty) : 0;
        const auto migrate = storedVersion < hotkeyVersion;
        auto anyStored = false;

        for (auto& binding : bindings)
        {
            if (binding.isMouseBinding)
            {
                const auto name = propertyName (binding.actionId, "modifier");

                if (state.hasProperty (name))
                {
                    anyStored = true;
                    const auto stored = (int) state.getProperty (name);
                    binding.mouseModifier = isValidMouseModifier (stored) ? stored : binding.defaultMouseModifier;
                }

                continue;
            }

            const auto codeName = propertyName (binding.actionId, "keyCode");
            const auto modifierName = propertyName (binding.actionId, "modifiers");

            // A key needs both its code and its modifiers. With only one of them present the
            // default is used, yet the tree still counts as holding bindings and gets its version
            // stamp.
            if (! state.hasProperty (codeName) || ! state.hasProperty (modifierName))
            {
                anyStored = anyStored || state.hasProperty (codeName) || state.hasProperty (modifierName);
                binding.key = binding.defaultKey;
                continue;
            }

            anyStored = true;
            const auto keyCode = (int) state.getProperty (codeName);
            // Masking comes before the migration test, so a stray mouse-button flag cannot hide an
            // old default such as Ctrl+U for undo.
            const auto modifiers = (int) state.getProperty (modifierName) & keyModifierMask;

            if (migrate && isOutdatedDefault (binding.actionId, keyCode, modifiers, binding.defaultKey))
            {
                binding.key = binding.defaultKey;
                // The new key must be written back along with the version. Otherwise the next
                // load, no longer migrating, would read the old pair again and bring it back.
                writeKey (state, binding.actionId, binding.key);
            }
            else if (keyCode > maxKeyCode)
            {
                // An oversized code falls back to the default in memory only; the stored value
                // stays until the next save.
                binding.key = binding.defaultKey;
            }
            else if (keyCode >= 1)
            {
                binding.key = juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0);
            }
            else
            {
                // A code of 0 or less means no key, so an action that lost its key in a conflict
                // remains without one after saving and reloading.
                binding.key = {};
            }
        }

        // The stamp makes migration a one-time step: a user who later chooses Ctrl+U for undo
        // keeps it. A tree with no stored bindings is left untouched.
        if (migrate && anyStored)
            state.setProperty (versionProperty, hotkeyVersion, nullptr);
    }

    void HotkeyController::saveHotkeyBindings (juce::ValueTree state) const
    {
        if (! state.isValid())
            return;

        for (const auto& binding : bindings)
        {
            if (binding.isMouseBinding)
                state.setProperty (propertyName (binding.actionId, "modifier"), binding.mouseModifier, nullptr);
            else
                writeKey (state, binding.actionId, binding.key);
        }

        // Everything just written is current, so the version must go with it; without it the next
        // load could mistake a deliberate choice for an old default.
        state.setProperty (versionProperty, hotkeyVersion, nullptr);
    }

    // The pointer refers into the bindings vector and holds only until the list is rebuilt. An
    // unknown id gives null.
    const HotkeyController::Binding* HotkeyController::findBinding (const juce::String& actionId) const
    {
        for (const auto& binding : bindings)
            if (binding.actionId == actionId)
                return &binding;

        return nullptr;
    }

    HotkeyController::Binding* HotkeyController::findMutable (const juce::String& actionId)
    {
        // The cast is legal because this method is non-const, so the bindings it reaches are not
        // const objects. It keeps a single search for both uses.
        return const_cast<Binding*> (findBinding (actionId));
    }

    bool HotkeyController::matches (const juce::String& actionId, const juce::KeyPress& press) const
    {
        const auto* binding = findBinding (actionId);
        // The hasKey test comes first so that an action without a key cannot match an empty press,
        // and mouse actions never match.
        return binding != nullptr && hasKey (*binding) && binding->key == press;
    }

    // Copies the current values into a plain snapshot. It does not follow later changes, so it has
    // to be made again after the bindings change.
    GridMouseBindings HotkeyController::makeMouseBindings() const
    {
        GridMouseBindings result;

        const auto mouse = [this] (const char* id, int fallback)
        {
            const auto* binding = findBinding (id);
            // The fallback covers a missing or non-mouse action only. A modifier cleared by a
            // conflict is passed on as 0.
            return binding != nullptr && binding->isMouseBinding ? binding->mouseModifier : fallback;
        };

        const auto keyCode = [this] (const char* id, int fallback)
        {
            const auto* binding = findBinding (id);
            return binding != nullptr && binding->key.getKeyCode() != 0 ? binding->key.getKeyCode() : fallback;
        };

        result.drawModeModifiers = mouse ("draw_mode", 1);
        result.velocityEditKey = keyCode ("velocity_edit", 'V');
        result.stretchResizeKey = keyCode ("stretch_resize", 'R');

        const auto* stretch = findBinding ("stretch_resize");
        // The fallback 1 is Shift. Together with the 'R' fallback above it gives Shift+R, the
        // table's default, when the action has no key.
        result.stretchResizeModifiers = stretch != nullptr && hasKey (*stretch) ? stretch->key.getModifiers().getRawFlags() : 1;

        result.panViewModifiers = mouse ("pan_view", 2);
        result.horizontalZoomModifiers = mouse ("horizontal_zoom_modifier", 2);
        result.laneHeightZoomModifiers = mouse ("lane_height_zoom_modifier", 1);
        result.microtimingModifiers = mouse ("microtiming_edit", 4);
        return result;
    }

    //==============================================================================
    bool HotkeyController::rebindKey (const juce::String& actionId,
                                      const juce::KeyPress& press,
                                      MessageBoxPort& boxes,
                                      juce::Component* owner,
                                      std::function<void()> done)
    {
        // Supplies rebind with the key-specific parts: how to recognise another holder and how to
        // hand the key over. Giving Ctrl+D to copy_selection leaves duplicate_selection without a
        // key, because Ctrl+D is its own default. Had undo been moved to Q, giving Q away would
        // return undo to Ctrl+Z.
        return rebind (
            actionId,
            false,
            [press] (const Binding& other)
            { return hasKey (other) && other.key == press; },
            press.getTextDescription(),
            [press] (Binding& target, Binding* other)
            {
                // The other action goes back to its default, unless that is the very binding it is
                // giving up: then it is left without a key.
                if (other != nullptr)
                    other->key = other->defaultKey == press ? juce::KeyPress() : other->defaultKey;
                target.key = press;
            },
            boxes,
            owner,
            std::move (done));
    }

    bool HotkeyController::rebindMouseModifier (const juce::String& actionId,
                                                int modifier,
                                                MessageBoxPort& boxes,
                                                juce::Component* owner,
                                                std::function<void()> done)
    {
        return rebind (
            actionId,
            true,
            [modifier] (const Binding& other)
            { return other.isMouseBinding && other.mouseModifier == modifier; },
            mouseModifierText (modifier),
            [modifier] (Binding& target, Binding* other)
            {
                // The same hand-over as for keys, with 0 as the empty value. Giving Ctrl to
                // draw_mode finds pan_view as the holder and, Ctrl being its default, sets it to
                // 0.
                if (other != nullptr)
                    other->mouseModifier = other->defaultMouseModifier == modifier ? 0 : other->defaultMouseModifier;
                target.mouseModifier = modifier;
            },
            boxes,
            owner,
            std::move (done));
    }

    // Returns true only when the binding changed at once. False means either a refused action or a
    // question put to the user, so callers should rely on done to learn that the matter is
    // settled. It runs on every path, cancel included, except when the controller is gone before
    // the answer.
    bool HotkeyController::rebind (const juce::String& actionId,
                                   bool mouse,
                                   const std::function<bool (const Binding&)>& holds,
                                   const juce::String& text,
                                   std::function<void (Binding&, Binding*)> take,
                                   MessageBoxPort& boxes,
                                   juce::Component* owner,
                                   std::function<void()> done)
    {
        auto* binding = findMutable (actionId);

        // An action of the other kind is refused, since a key written to a mouse action would
        // never be read.
        if (binding == nullptr || binding->isMouseBinding != mouse)
        {
            if (done)
                done();
            return false;
        }

        // The action itself is skipped, so choosing its present key again raises no question; it
        // still counts as a change and notifies.
        const auto holder = std::find_if (bindings.begin(), bindings.end(), [&] (const Binding& other)
                                          { return other.actionId != actionId && holds (other); });

        if (holder == bindings.end())
        {
            take (*binding, nullptr);
            changed();

            if (done)
                done();
            return true;
        }

        // The answer may come after this method has returned, so the callback owns copies of
        // everything it uses. It captures ids instead of pointers and looks both bindings up
        // again, as the list may have been rebuilt meanwhile. The holds function is used only
        // before this point and need not be kept.
        boxes.confirm (juce::MessageBoxIconType::WarningIcon,
                       "Hotkey conflict",
                       conflictMessage (text, holder->displayName, binding->displayName),
                       "OK",
                       "Cancel",
                       owner,
                       [weak = juce::WeakReference<HotkeyController> (this), actionId, otherId = holder->actionId, take, done] (bool ok)
                       {
                           auto* self = weak.get();

                           if (self == nullptr)
                               return;

                           auto* other = self->findMutable (otherId);
                           auto* target = self->findMutable (actionId);

                           if (ok && other != nullptr && target != nullptr)
                           {
                               // One call changes both bindings before the listener is told, so it
                               // never sees two actions holding the disputed input.
                               take (*target, other);
                               self->changed();
                           }

                           if (done)
                               done();
                       });
        return false;
    }

    bool HotkeyController::resetBindingToDefault (const juce::String& actionId)
    {
        auto* binding = findMutable (actionId);

        if (binding == nullptr)
            return false;

        // Both fields can be reset without checking the kind: the unused one has an empty key or 0
        // as its default.
        binding->key = binding->defaultKey;
        binding->mouseModifier = binding->defaultMouseModifier;
        changed();
        return true;
    }

    void HotkeyController::restoreAllHotkeyDefaults()
    {
        for (auto& binding : bindings)
        {
            binding.key = binding.defaultKey;
            binding.mouseModifier = binding.defaultMouseModifier;
        }

        // Notifies once after the loop, so the listener sees the complete set of defaults and not
        // a half-restored one.
        changed();
    }

    // Rebinding and resetting end here. Nothing is stored by this call; the changes reach a tree
    // only through saveHotkeyBindings.
    void HotkeyController::changed()
    {
        if (onBindingsChanged)
            onBindingsChanged();
    }

    //==============================================================================
    juce::String HotkeyController::mouseModifierText (int modifier)
    {
        // Matches single modifiers only, so 0 and combinations both read "(none)".
        switch (modifier)
        {
            case shift:
                return "Shift + mouse";
            case ctrl:
                return "Ctrl + mouse";
            case alt:
                return "Alt + mouse";
            default:
                return "(none)";
        }
    }

    juce::String HotkeyController::bindingText (const Binding& binding)
    {
        if (binding.isMouseBinding)
            return mouseModifierText (binding.mouseModifier);

        return binding.key.getKeyCode() != 0 ? binding.key.getTextDescription() : juce::String ("(none)");
    }

    // Reads the table and not the live bindings, so rebinding has no effect on the answer. Mouse
    // actions and unknown ids give an empty press.
    juce::KeyPress HotkeyController::defaultKeyPressFor (const juce::String& actionId)
    {
        for (const auto& spec : actionTable())
            if (actionId == spec.id)
                return spec.mouseModifier != 0 ? juce::KeyPress() : juce::KeyPress (spec.keyCode, juce::ModifierKeys (spec.keyModifiers), 0);

        return {};
    }

    juce::String HotkeyController::conflictMessage (const juce::String& text, const juce::String& otherName, const juce::String& boundName)
    {
        return "Shortcut '" + text + "' is already used by '" + otherName + "'.\n\nReplace it with '" + boundName + "'?";
    }
} // namespace dsg
