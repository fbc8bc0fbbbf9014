#pragma once

#include "ui/editors/GridEditorTypes.h"
#include "ui/widgets/MessageBoxPort.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace dsg
{
    // The full editor's 28 rebindable actions: 23 bound to a key press, 5 to a mouse modifier held
    // during a grid or roll gesture. Holds the bindings, reads and writes them as "ui.hotkeys.*"
    // properties of the plug-in's state tree, answers whether a key press matches an action, and
    // rebinds under the conflict rule (asking the user through a message-box port). [message thread]
    class HotkeyController
    {
    public:
        struct Binding
        {
            juce::String actionId;
            juce::String displayName;
            juce::KeyPress key; // key code 0: no key
            bool isMouseBinding = false;
            int mouseModifier = 0; // 1 Shift, 2 Ctrl, 4 Alt; anything else: none
            juce::KeyPress defaultKey;
            int defaultMouseModifier = 0;
        };

        HotkeyController();
        ~HotkeyController();

        // Runs after every change a rebind, reset or restore made (the editor saves and applies).
        std::function<void()> onBindingsChanged;

        // The 28 bindings with their defaults, in action-table order.
        void buildHotkeyActions();

        // Reads the stored bindings. Values from the host state are outside input: a mouse modifier
        // other than 1, 2 or 4 and a key code outside the key range give the default; key modifiers
        // keep only Shift, Ctrl, Alt and Cmd. The three old default pairs (plain R for resize, Ctrl+U
        // for undo, Ctrl+R for redo) are replaced once, when the tree has no hotkey version yet.
        void loadHotkeyBindings (juce::ValueTree state);

        // Writes all 28 bindings and the hotkey version.
        void saveHotkeyBindings (juce::ValueTree state) const;

        const std::vector<Binding>& getBindings() const noexcept { return bindings; }
        const Binding* findBinding (const juce::String& actionId) const;

        // Whether the action is a key action whose key (not 0) equals the press.
        bool matches (const juce::String& actionId, const juce::KeyPress& press) const;

        // The grid's and the roll's gesture bindings, with the fallbacks of the defaults.
        GridMouseBindings makeMouseBindings() const;

        //==============================================================================
        // Changes. Each returns whether the binding changed at once; a rebind that conflicts with
        // another action asks first (through the port, associated with the owner) and changes the
        // bindings when the answer is OK. done runs once the rebind has completed, also after a refusal.
        bool rebindKey (const juce::String& actionId, const juce::KeyPress& press, MessageBoxPort& boxes, juce::Component* owner, std::function<void()> done = {});
        bool rebindMouseModifier (const juce::String& actionId, int modifier, MessageBoxPort& boxes, juce::Component* owner, std::function<void()> done = {});
        bool resetBindingToDefault (const juce::String& actionId);
        void restoreAllHotkeyDefaults();

        //==============================================================================
        static juce::String bindingText (const Binding& binding);
        static juce::String mouseModifierText (int modifier);
        static juce::KeyPress defaultKeyPressFor (const juce::String& actionId);
        static juce::String conflictMessage (const juce::String& bindingText, const juce::String& otherName, const juce::String& boundName);

        static constexpr int hotkeyVersion = 1;
        static constexpr int actionCount = 28;

    private:
        Binding* findMutable (const juce::String& actionId);

        // Both rebinds: the action of the right kind takes the binding at once, or after the user agreed
        // to take it from the first other action that holds it.
        bool rebind (const juce::String& actionId,
                     bool mouse,
                     const std::function<bool (const Binding&)>& holds,
                     const juce::String& text,
                     std::function<void (Binding& target, Binding* other)> take,
                     MessageBoxPort& boxes,
                     juce::Component* owner,
                     std::function<void()> done);
        void changed();

        std::vector<Binding> bindings;

        JUCE_DECLARE_WEAK_REFERENCEABLE (HotkeyController)
        JUCE_DECLARE_NON_COPYABLE (HotkeyController)
    };
} // namespace dsg
