#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // Where a rotary control draws itself inside its bounds: a circle of `side` inset from the smaller
    // dimension, a cap inset by a tenth of the side, and value arcs at 0.52 of the cap.
    struct RotaryGeometry
    {
        float side = 0.0f;
        float left = 0.0f;
        float top = 0.0f;
        float centreX = 0.0f;
        float centreY = 0.0f;
        float capInset = 0.0f;
        float capSize = 0.0f;
        float arcRadius = 0.0f;
    };

    // inset: 16 for the sound module dials.
    RotaryGeometry rotaryGeometry (juce::Rectangle<int> bounds, int inset) noexcept;

    // The header and lane knobs: the circle is the box less 12, but never smaller than 16 pixels or,
    // in a box under 18 pixels, 88 % of the box, so that a knob in a small box still shows its arc
    // and pointer instead of shrinking to its hub.
    float knobCircleSide (int width, int height) noexcept;
    RotaryGeometry knobGeometry (juce::Rectangle<int> bounds) noexcept;

    namespace hardware_knob
    {
        // Draws every RotaryKnobSlider (header bar and lane rows) as a dark knob with a value arc.
        class LookAndFeel : public juce::LookAndFeel_V4
        {
        public:
            void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
        };
    } // namespace hardware_knob

    // Draws the buttons, combo boxes and dials of the sound module panel. Buttons read two component
    // properties: "soundRole" ("strip" for the stage tabs) and "selected" (the focused tab).
    class HardwareLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        static inline const juce::Identifier soundRoleProperty { "soundRole" };
        static inline const juce::Identifier selectedProperty { "selected" };

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        static bool isStripButton (const juce::Component&);
        static bool isSelected (const juce::Component&);

        // The colour a button's body is built from, before highlight and press shading.
        static juce::Colour buttonBaseColour (const juce::Button&);
        static juce::Colour buttonTextColour (const juce::Button&);
    };

    // The one instance of each look-and-feel. Each component that uses one holds it through a
    // SharedResourcePointer, so the instance lives while any such component does.
    using SharedKnobLookAndFeel = juce::SharedResourcePointer<hardware_knob::LookAndFeel>;
    using SharedHardwareLookAndFeel = juce::SharedResourcePointer<HardwareLookAndFeel>;
} // namespace dsg
