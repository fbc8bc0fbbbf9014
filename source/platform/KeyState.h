#pragma once

#include <juce_core/juce_core.h>

namespace dsg::platform
{
    // Answers whether a key is held down at this moment and which modifier keys are down, read from
    // the keyboard rather than from an event. Key codes are JUCE's (characters as such, other keys
    // with the extended-key flag 0x10000); modifier flags are juce::ModifierKeys flags (1 Shift,
    // 2 Ctrl, 4 Alt).
    class KeyStateProvider
    {
    public:
        virtual ~KeyStateProvider() = default;

        virtual bool isKeyDown (int keyCode) const = 0;
        virtual int getModifierFlags() const = 0;
    };

    // The provider in force: the system's keyboard, or the override a test installed. [message thread]
    const KeyStateProvider& getKeyState();

    // Installs a provider in place of the system's keyboard (nullptr restores it). The caller keeps
    // it alive while it is installed. [message thread]
    void setKeyStateOverride (const KeyStateProvider* provider);

    // Whether the key of a binding is held: never for a code of 0 or below; a letter counts in
    // either case.
    bool isKeyBindingHeld (int keyCode);

    // Whether every bit of the modifier mask is among the modifier keys held now (true for 0).
    bool areModifiersHeld (int modifierMask);
} // namespace dsg::platform
