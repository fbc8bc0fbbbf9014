#pragma once

#include "ui/widgets/HardwareLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // The knob of the header bar and the lane rows. Dragging right or up raises the value; the wheel
    // turns it only over the drawn circle; a left double-click on the circle opens a small popup where a
    // value can be typed (read with the owner's value-from-text function and clamped into the range).
    class RotaryKnobSlider : public juce::Slider
    {
    public:
        // The popup of the numeric entry, shown in a call-out box that owns it.
        class NumericPopupContent : public juce::Component
        {
        public:
            static constexpr int defaultWidth = 188;
            static constexpr int defaultHeight = 92;

            explicit NumericPopupContent (RotaryKnobSlider& slider);

            // Sets the slider to the typed value (nothing for empty text), then closes the popup.
            void applyValue();

            // Asks the enclosing call-out box, if any, to close.
            void dismiss();

            void paint (juce::Graphics&) override;
            void resized() override;

            juce::Label& getTitleLabel() noexcept { return titleLabel; }
            juce::TextEditor& getEditor() noexcept { return editor; }
            juce::TextButton& getApplyButton() noexcept { return applyButton; }
            juce::TextButton& getCancelButton() noexcept { return cancelButton; }

        private:
            juce::Component::SafePointer<juce::Slider> slider;
            juce::Label titleLabel;
            juce::TextEditor editor;
            juce::TextButton applyButton { "Apply" };
            juce::TextButton cancelButton { "Cancel" };

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumericPopupContent)
        };

        RotaryKnobSlider();
        ~RotaryKnobSlider() override;

        // The name shown as the popup's title ("Swing", "Volume"); "Value" while empty.
        juce::String displayName;

        // The knob circle: 2 px larger in radius than the drawn one, so the rim counts as inside.
        juce::Point<float> getKnobCentre() const noexcept;
        float getKnobRadius() const noexcept;
        bool isInsideKnob (juce::Point<float> position) const noexcept;

        // Opens the numeric entry in a call-out box on the desktop pointing at the knob; returns the
        // popup, which the box owns and deletes when it closes.
        NumericPopupContent& showNumericEntry();

        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        SharedKnobLookAndFeel knobLookAndFeel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnobSlider)
    };
} // namespace dsg
