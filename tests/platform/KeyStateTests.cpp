/*
 * Asks the free key and modifier queries about a fake keyboard whose held keys and modifier flags
 * the tests set directly. The fake answers in place of the system keyboard while it is in scope,
 * so a test creates it before its first query.
 */
#include <gtest/gtest.h>

#include "platform/FakeKeyState.h"

#include <juce_gui_basics/juce_gui_basics.h>

using dsg::platform::areModifiersHeld;
using dsg::platform::isKeyBindingHeld;

TEST (PlatformKeyState, BindingsAreHeldInEitherLetterCaseAndNeverForNoKey)
{
    dsg::test::FakeKeyState keys;

    EXPECT_FALSE (isKeyBindingHeld ('V'));
    keys.keysDown = { 'v' };
    EXPECT_TRUE (isKeyBindingHeld ('V'));
    EXPECT_TRUE (isKeyBindingHeld ('v'));
    EXPECT_FALSE (isKeyBindingHeld ('R'));

    // Zero and -5 are listed as held, so the refusals below cannot come from those keys merely
    // being up.
    keys.keysDown = { 0, -5, '1', juce::KeyPress::F1Key };
    EXPECT_FALSE (isKeyBindingHeld (0));
    EXPECT_FALSE (isKeyBindingHeld (-5));
    EXPECT_TRUE (isKeyBindingHeld ('1'));
    EXPECT_TRUE (isKeyBindingHeld (juce::KeyPress::F1Key)); // extended codes are JUCE's own
}

TEST (PlatformKeyState, ModifierMasksNeedEveryBit)
{
    dsg::test::FakeKeyState keys;
    keys.modifiers = juce::ModifierKeys::shiftModifier;

    EXPECT_TRUE (areModifiersHeld (0));
    EXPECT_TRUE (areModifiersHeld (juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (areModifiersHeld (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));

    keys.modifiers |= juce::ModifierKeys::ctrlModifier;
    EXPECT_TRUE (areModifiersHeld (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier));
}

TEST (PlatformKeyState, TheSystemKeyboardAnswersWhenNoOverrideIsInstalled)
{
    {
        // The inner block ends the fake's lifetime, so the queries after it reach the system
        // keyboard; the assert shows that the fake did answer before that.
        dsg::test::FakeKeyState keys;
        keys.keysDown = { 'Q' };
        ASSERT_TRUE (isKeyBindingHeld ('Q'));
    }

    // Nobody presses keys on the test display.
    EXPECT_FALSE (isKeyBindingHeld ('Q'));
    EXPECT_EQ (dsg::platform::getKeyState().getModifierFlags() & juce::ModifierKeys::shiftModifier, 0);
}
