/*
 * Answers whether a key binding and its modifiers are held by asking one provider, either the live
 * JUCE keyboard or an installed override. Both checks fetch the provider anew on each call, so a
 * changed override takes effect at the next question.
 */
#include "platform/KeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg::platform
{
    namespace
    {
        // The keyboard as JUCE reads it. Without a display (a headless run) nothing is held: the
        // native calls need a connection to the window system.
        class SystemKeyState final : public KeyStateProvider
        {
        public:
            bool isKeyDown (int keyCode) const override
            {
                return hasDisplay() && juce::KeyPress::isKeyCurrentlyDown (keyCode);
            }

            int getModifierFlags() const override
            {
                if (! hasDisplay())
                    return 0;

                return juce::ModifierKeys::getCurrentModifiersRealtime().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
            }

        private:
            static bool hasDisplay()
            {
                return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
            }
        };

        const KeyStateProvider* keyStateOverride = nullptr; // [message thread]
    } // namespace

    const KeyStateProvider& getKeyState()
    {
        static const SystemKeyState systemKeyState;
        return keyStateOverride != nullptr ? *keyStateOverride : systemKeyState;
    }

    void setKeyStateOverride (const KeyStateProvider* provider)
    {
        keyStateOverride = provider;
    }

    bool isKeyBindingHeld (int keyCode)
    {
        if (keyCode <= 0)
            return false;

        const auto& keys = getKeyState();

        if (keys.isKeyDown (keyCode))
            return true;

        // The upper bound keeps extended-key codes, which carry 0x10000, from being taken for
        // letters. For a binding to 'a' (97) that is not down as 97, 'A' (65) is asked as well.
        if (keyCode < 0x10000 && juce::CharacterFunctions::isLetter (static_cast<juce::juce_wchar> (keyCode)))
        {
            const auto character = static_cast<juce::juce_wchar> (keyCode);
            const auto otherCase = juce::CharacterFunctions::isUpperCase (character) ? juce::CharacterFunctions::toLowerCase (character)
                                                                                     : juce::CharacterFunctions::toUpperCase (character);

            // A letter with no counterpart in the other case maps to itself, and that code was
            // already asked above.
            if (otherCase != character)
                return keys.isKeyDown (static_cast<int> (otherCase));
        }

        return false;
    }

    bool areModifiersHeld (int modifierMask)
    {
        // Compared with the whole mask, not with zero: for Ctrl+Shift (mask 3), Ctrl alone gives 2
        // and is refused. Further modifiers held beside the mask do not matter.
        return (getKeyState().getModifierFlags() & modifierMask) == modifierMask;
    }
} // namespace dsg::platform
