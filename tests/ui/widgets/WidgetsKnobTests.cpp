/*
 * Checks the rotary knob's circular hit area, its wheel handling and its setup, and the numeric
 * entry popup that a double click inside the circle opens. SwingKnob supplies a named knob with a
 * range, text conversion and a change counter, so that a typed value can be followed from the
 * editor to the slider. Popups live in call-out boxes on the desktop, which every test shares, and
 * they open, take focus and close partly through posted messages. Tests therefore pump the message
 * loop before checking those effects and leave no box behind.
 */
#include "ui/UiTestSupport.h"
#include "ui/widgets/RotaryKnobSlider.h"
#include "ui/widgets/SoundModuleComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // A parent that records the wheel events that reach it.
        struct WheelCatcher : juce::Component
        {
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
            int wheels = 0;
        };

        // Searches the top-level desktop windows, where a call-out box without a parent component
        // lives, and returns the first one found or null when none is open.
        juce::CallOutBox* findCallOutBox()
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                    return box;

            return nullptr;
        }

        // Closes what a test left open, so the next test starts with an empty desktop.
        void closeCallOutBoxes()
        {
            while (auto* box = findCallOutBox())
            {
                // Dismissal is completed by a posted message, so without pumping here the loop
                // would keep finding the same box.
                box->dismiss();
                test::pumpMessages (30);
            }
        }

        struct SwingKnob : RotaryKnobSlider
        {
            SwingKnob()
            {
                displayName = "Swing";
                setRange (50.0, 75.0, 0.1);
                setValue (56.0, juce::dontSendNotification);
                textFromValueFunction = [] (double v)
                { return juce::String (v, 1) + "%"; };
                // Strips the percent sign that textFromValueFunction adds, so "56.0%" reads back
                // as 56.0. Text without digits becomes 0.0.
                valueFromTextFunction = [] (const juce::String& t)
                { return t.retainCharacters ("0123456789.-").getDoubleValue(); };
                onValueChange = [this]
                { ++changes; };
                setSize (50, 50);
                setVisible (true);
            }

            int changes = 0;
        };
    } // namespace

    TEST (WidgetsRotaryKnob, KnobAndDialCirclesDecideWheelAndDoubleClick)
    {
        RotaryKnobSlider knob;
        knob.setSize (50, 50);
        EXPECT_FLOAT_EQ (knob.getKnobRadius(), 21.0f);
        // The centre is (25, 25), so this point lies 20 pixels away, within the radius of 21. The
        // corner point (2, 2) is about 32.5 pixels away.
        EXPECT_TRUE (knob.isInsideKnob ({ 25.0f, 5.0f })); // the rim counts as inside
        EXPECT_FALSE (knob.isInsideKnob ({ 2.0f, 2.0f }));

        SoundModuleComponent::RotaryDial dial;
        dial.setSize (60, 80);
        EXPECT_FLOAT_EQ (dial.getDialRadius(), 22.0f);
        // With the centre at (30, 40), y = 18 is exactly 22 pixels away and counts as inside,
        // while y = 17 is 23 pixels away and does not.
        EXPECT_TRUE (dial.isInsideDial ({ 30.0f, 18.0f }));
        EXPECT_FALSE (dial.isInsideDial ({ 30.0f, 17.0f }));
    }

    TEST (WidgetsRotaryKnob, TheWheelTurnsTheKnobOnlyOverItsCircleAndNeverScrollsTheParent)
    {
        WheelCatcher parent;
        SwingKnob knob;
        parent.addAndMakeVisible (knob);

        // Outside the circle the event must be swallowed, not just ignored: juce::Component's
        // default handler would pass it on to the parent and raise its counter.
        knob.mouseWheelMove (test::hoverAt (knob, 2, 2), test::wheel (0.5f));
        EXPECT_DOUBLE_EQ (knob.getValue(), 56.0);
        EXPECT_EQ (parent.wheels, 0);

        knob.mouseWheelMove (test::hoverAt (knob, 25, 25), test::wheel (0.5f));
        EXPECT_GT (knob.getValue(), 56.0);
        EXPECT_EQ (parent.wheels, 0);
    }

    TEST (WidgetsRotaryKnob, SetupMatchesTheHeaderKnob)
    {
        RotaryKnobSlider knob;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getMouseDragSensitivity(), 240);
        EXPECT_FALSE (knob.getWantsKeyboardFocus());
        // The angles lie symmetrically about 2 pi, the top of the dial, and span 1.7 pi or 306
        // degrees, which leaves the gap at the bottom.
        EXPECT_NEAR (knob.getRotaryParameters().startAngleRadians, 1.15f * juce::MathConstants<float>::pi, 1.0e-5f);
        EXPECT_NEAR (knob.getRotaryParameters().endAngleRadians, 2.85f * juce::MathConstants<float>::pi, 1.0e-5f);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        EXPECT_NE (dynamic_cast<hardware_knob::LookAndFeel*> (&knob.getLookAndFeel()), nullptr);
    }

    TEST (WidgetsRotaryKnob, DoubleClickOnTheCircleOpensTheNumericEntry)
    {
        test::ignoreXErrors();
        SwingKnob knob;

        // A double click in the corner, outside the circle, must open nothing. This has to come
        // first, while the desktop holds no box.
        knob.mouseDoubleClick (test::mouseAt (knob, { 2.0f, 2.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), std::nullopt, 2));
        EXPECT_EQ (findCallOutBox(), nullptr);

        knob.mouseDoubleClick (test::mouseAt (knob, { 25.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), std::nullopt, 2));
        auto* box = findCallOutBox();
        ASSERT_NE (box, nullptr);

        // The box holds the popup as its first child. The cast proves the type before the popup is
        // used.
        auto* popup = dynamic_cast<RotaryKnobSlider::NumericPopupContent*> (box->getChildComponent (0));
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getTitleLabel().getText(), "Swing");
        EXPECT_EQ (popup->getEditor().getText(), "56.0%");

        // The posted focus step selects the text so that typing replaces it.
        test::pumpMessages (50);
        EXPECT_EQ (popup->getEditor().getHighlightedText(), "56.0%");

        closeCallOutBoxes();
    }

    TEST (WidgetsRotaryKnob, NumericEntryLayoutAndTitle)
    {
        RotaryKnobSlider unnamed;
        RotaryKnobSlider::NumericPopupContent popup (unnamed);
        EXPECT_EQ (popup.getTitleLabel().getText(), "Value");
        // The rows add up with a margin of 10: title 10 to 26, editor 32 to 56, buttons 64 to 82,
        // total height 92. The buttons are right-aligned, as Cancel ends at 120 + 58 = 178, the
        // editor's right edge.
        EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (0, 0, 188, 92));
        EXPECT_EQ (popup.getTitleLabel().getBounds(), juce::Rectangle<int> (10, 10, 168, 16));
        EXPECT_EQ (popup.getEditor().getBounds(), juce::Rectangle<int> (10, 32, 168, 24));
        EXPECT_EQ (popup.getApplyButton().getBounds(), juce::Rectangle<int> (52, 64, 64, 18));
        EXPECT_EQ (popup.getCancelButton().getBounds(), juce::Rectangle<int> (120, 64, 58, 18));
    }

    TEST (WidgetsRotaryKnob, NumericEntryAppliesClampsOrCancels)
    {
        struct Case
        {
            const char* typed;
            bool apply; // Return / Apply; otherwise Escape / Cancel
            double expected;
            int changes;
        };

        // Blank text needs its own rule: parsed as a number it would be 0.0, which the range would
        // clamp to 50 and so change the knob. A clamped entry such as "80" still counts as one
        // change.
        const Case cases[] = {
            { "62", true, 62.0, 1 },
            { "80", true, 75.0, 1 }, // clamped to the range
            { "   ", true, 56.0, 0 }, // empty text changes nothing
            { "70", false, 56.0, 0 },
        };

        test::ignoreXErrors();

        for (const auto& c : cases)
        {
            SwingKnob knob;
            auto& popup = knob.showNumericEntry();
            popup.getEditor().setText (c.typed, juce::dontSendNotification);

            // Runs the editor's key handlers directly, so no keyboard focus is needed.
            if (c.apply)
                popup.getEditor().onReturnKey();
            else
                popup.getEditor().onEscapeKey();

            EXPECT_DOUBLE_EQ (knob.getValue(), c.expected) << c.typed;
            EXPECT_EQ (knob.changes, c.changes) << c.typed; // the owner hears an applied value at once

            // The box closes during this pump, so popup must not be used afterwards.
            test::pumpMessages (50);
            EXPECT_EQ (findCallOutBox(), nullptr) << "the popup closes: " << c.typed;
        }
    }

    TEST (WidgetsRotaryKnob, APopupOutlivingItsKnobOnlyClosesItself)
    {
        test::ignoreXErrors();
        auto knob = std::make_unique<SwingKnob>();
        auto& popup = knob->showNumericEntry();
        popup.getEditor().setText ("60", juce::dontSendNotification);
        // The popup belongs to its call-out box, so the reference stays valid after the knob is
        // destroyed. Apply must then notice that its owner is gone and close without writing the
        // 60.
        knob.reset();

        popup.getApplyButton().onClick();
        test::pumpMessages (50);
        EXPECT_EQ (findCallOutBox(), nullptr);
    }
} // namespace dsg
