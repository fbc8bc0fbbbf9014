/*
 * Implements a rotary knob whose wheel and double-click handling is limited to its circle,
 * together with the popup in which a value can be typed. A double-click creates the popup and
 * gives it to a call-out box, which owns it from then on. The popup writes back through the
 * slider's own text conversion and setValue, so listeners hear of a typed value as they do of a
 * dragged one. Knob and popup can each disappear first, so the links between them are safe
 * pointers that are checked before use.
 */
#include "ui/widgets/RotaryKnobSlider.h"

#include "ui/widgets/HardwarePalette.h"

namespace dsg
{
    namespace
    {
        constexpr float hitRadiusMargin = 2.0f; // the rim counts as inside
        constexpr int fullRangeDragPixels = 240;
        // JUCE measures rotary angles clockwise from the top. The arc runs from 207 to 513
        // degrees, a sweep of 306 degrees with the gap centred at the bottom; its middle is 2 pi,
        // so a half-way position points straight up.
        constexpr float arcStart = juce::MathConstants<float>::pi * 1.15f;
        constexpr float arcEnd = juce::MathConstants<float>::pi * 2.85f;
        constexpr int popupMargin = 10;
    } // namespace

    //==============================================================================
    RotaryKnobSlider::NumericPopupContent::NumericPopupContent (RotaryKnobSlider& owner)
        : slider (&owner)
    {
        titleLabel.setText (owner.displayName.isNotEmpty() ? owner.displayName : juce::String ("Value"), juce::dontSendNotification);
        titleLabel.setJustificationType (juce::Justification::centredLeft);
        titleLabel.setColour (juce::Label::textColourId, palette::light);
        addAndMakeVisible (titleLabel);

        editor.setText (owner.getTextFromValue (owner.getValue()), juce::dontSendNotification);
        editor.setJustification (juce::Justification::centred);
        editor.setColour (juce::TextEditor::backgroundColourId, palette::deep);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x8cb9763d));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, palette::amber);
        editor.setColour (juce::TextEditor::textColourId, palette::light);
        addAndMakeVisible (editor);

        applyButton.setColour (juce::TextButton::buttonColourId, palette::amber);
        applyButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff12100e));
        addAndMakeVisible (applyButton);

        cancelButton.setColour (juce::TextButton::buttonColourId, palette::shell);
        cancelButton.setColour (juce::TextButton::textColourOffId, palette::light);
        addAndMakeVisible (cancelButton);

        // The box deletes this content whenever it closes, so every callback checks that it still exists.
        const auto withSelf = [safe = juce::Component::SafePointer<NumericPopupContent> (this)] (auto action)
        {
            return [safe, action]
            {
                if (safe != nullptr)
                    action (*safe);
            };
        };

        editor.onReturnKey = withSelf ([] (NumericPopupContent& self)
                                       { self.applyValue(); });
        editor.onEscapeKey = withSelf ([] (NumericPopupContent& self)
                                       { self.dismiss(); });
        applyButton.onClick = withSelf ([] (NumericPopupContent& self)
                                        { self.applyValue(); });
        cancelButton.onClick = withSelf ([] (NumericPopupContent& self)
                                         { self.dismiss(); });

        // Triggers resized(), which places the children. The call-out box takes its own size from
        // the content, so the size has to be set before the popup is launched.
        setSize (defaultWidth, defaultHeight);
    }

    // The knob may have been deleted while the box was open; the safe pointer is then null and the
    // popup just closes. Otherwise the text is converted by the knob itself and clamped, so 150
    // typed into a 0..100 knob sets 100. The synchronous notification lets listeners run before
    // the box is told to close.
    void RotaryKnobSlider::NumericPopupContent::applyValue()
    {
        if (auto* target = slider.getComponent())
        {
            const auto text = editor.getText().trim();

            if (text.isNotEmpty())
            {
                const auto value = juce::jlimit (target->getMinimum(), target->getMaximum(), target->getValueFromText (text));
                target->setValue (value, juce::sendNotificationSync);
            }
        }

        dismiss();
    }

    void RotaryKnobSlider::NumericPopupContent::dismiss()
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    void RotaryKnobSlider::NumericPopupContent::paint (juce::Graphics& g)
    {
        // The half-pixel offset puts the one-pixel outline on pixel centres, so it stays sharp;
        // the jmax calls keep a popup without size from getting a negative rectangle.
        const auto body = juce::Rectangle<float> (0.5f, 0.5f, static_cast<float> (juce::jmax (0, getWidth() - 1)), static_cast<float> (juce::jmax (0, getHeight() - 1)));
        g.setColour (palette::ink);
        g.fillRoundedRectangle (body, 9.0f);
        g.setColour (juce::Colour (0x8cb9763d));
        g.drawRoundedRectangle (body, 9.0f, 1.0f);
    }

    void RotaryKnobSlider::NumericPopupContent::resized()
    {
        auto area = getLocalBounds().reduced (popupMargin);
        const auto cut = [] (juce::Rectangle<int>& from, int height)
        { return from.removeFromTop (juce::jmin (height, from.getHeight())); };

        titleLabel.setBounds (cut (area, 16));
        cut (area, 6);
        editor.setBounds (cut (area, 24));
        cut (area, 8);

        // Each cut is limited to the height that is left. At the default height of 92, the margins
        // leave 72 and the rows above use 54, so this row gets 18 pixels, not 24. Cancel is cut
        // from the right first, which puts Apply to its left.
        auto buttonRow = cut (area, 24);
        cancelButton.setBounds (buttonRow.removeFromRight (juce::jmin (buttonRow.getWidth(), 58)));
        buttonRow.removeFromRight (juce::jmin (buttonRow.getWidth(), 4));
        applyButton.setBounds (buttonRow.removeFromRight (juce::jmin (buttonRow.getWidth(), 64)));
    }

    //==============================================================================
    RotaryKnobSlider::RotaryKnobSlider()
    {
        if (&getLookAndFeel() != &knobLookAndFeel.get())
            setLookAndFeel (&knobLookAndFeel.get());

        setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setMouseDragSensitivity (fullRangeDragPixels);
        setRotaryParameters (arcStart, arcEnd, true);
        setWantsKeyboardFocus (false);

        setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x9eb9763d));
        setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xf5e8b060));
        setColour (juce::Slider::trackColourId, juce::Colour (0x7ab3b8be));
        setColour (juce::Slider::thumbColourId, palette::gold);
    }

    RotaryKnobSlider::~RotaryKnobSlider()
    {
        // The component must let go of the shared look-and-feel here, while the member that keeps
        // it alive still exists. One that somebody else has set since is left in place.
        if (&getLookAndFeel() == &knobLookAndFeel.get())
            setLookAndFeel (nullptr);
    }

    juce::Point<float> RotaryKnobSlider::getKnobCentre() const noexcept
    {
        return { static_cast<float> (getWidth()) / 2.0f, static_cast<float> (getHeight()) / 2.0f };
    }

    float RotaryKnobSlider::getKnobRadius() const noexcept
    {
        // A drawn circle 28 pixels across gives a radius of 14 + 2 = 16.
        return knobCircleSide (getWidth(), getHeight()) / 2.0f + hitRadiusMargin;
    }

    bool RotaryKnobSlider::isInsideKnob (juce::Point<float> position) const noexcept
    {
        const auto radius = getKnobRadius();
        return position.getDistanceSquaredFrom (getKnobCentre()) <= radius * radius;
    }

    RotaryKnobSlider::NumericPopupContent& RotaryKnobSlider::showNumericEntry()
    {
        auto content = std::make_unique<NumericPopupContent> (*this);
        auto& popup = *content;

        // The focus can be taken only once the box is on screen, so this waits for a later turn of
        // the message loop. The box may have closed by then, hence the check.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NumericPopupContent> (&popup)]
                                         {
                                             if (safe != nullptr)
                                             {
                                                 safe->getEditor().grabKeyboardFocus();
                                                 safe->getEditor().selectAll();
                                             } });

        const auto side = juce::roundToInt (2.0f * getKnobRadius());
        const auto square = juce::Rectangle<int> (side, side).withCentre (getLocalBounds().getCentre());
        // Moving the unique_ptr hands over ownership without moving the object, so `popup` stays
        // valid for the return. Without a parent component the box sits on the desktop and needs
        // its target area in screen coordinates.
        juce::CallOutBox::launchAsynchronously (std::move (content), localAreaToGlobal (square), nullptr);
        return popup;
    }

    void RotaryKnobSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
    {
        // A wheel turned beside the knob belongs to nobody: it neither turns the knob nor scrolls the parent.
        if (isInsideKnob (event.position))
            juce::Slider::mouseWheelMove (event, wheel);
    }

    void RotaryKnobSlider::mouseDoubleClick (const juce::MouseEvent& event)
    {
        if (event.mods.isLeftButtonDown() && isInsideKnob (event.position))
        {
            // Returning here keeps the base class from also handling the click, which could reset
            // the knob to its double-click value.
            showNumericEntry();
            return;
        }

        if (isEnabled())
            juce::Slider::mouseDoubleClick (event);
    }
} // namespace dsg
