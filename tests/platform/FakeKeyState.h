#pragma once

#include "platform/KeyState.h"

#include <set>

namespace dsg::test
{
    // A keyboard the test presses by hand; installed for its own lifetime.
    class FakeKeyState final : public platform::KeyStateProvider
    {
    public:
        FakeKeyState() { platform::setKeyStateOverride (this); }
        ~FakeKeyState() override { platform::setKeyStateOverride (nullptr); }

        bool isKeyDown (int keyCode) const override { return keysDown.count (keyCode) > 0; }
        int getModifierFlags() const override { return modifiers; }

        std::set<int> keysDown;
        int modifiers = 0;

        JUCE_DECLARE_NON_COPYABLE (FakeKeyState)
    };
} // namespace dsg::test
