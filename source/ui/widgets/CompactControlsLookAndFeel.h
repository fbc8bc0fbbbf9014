#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // Draws the small controls of the header bar and the lane rows so that their texts fit the boxes
    // the layouts give them: toggles with a small tick box and an 11.5-pixel caption, or, for a toggle
    // marked as a letter toggle (the lane rows' "S", "M", "L", "E"), a box with the letter inside; both
    // boxes fill with the toggle's tick colour while on; combo boxes with a 12-pixel text and a narrow arrow
    // zone; slider text boxes with an 11-pixel text and a 1-pixel border. Everything else is drawn as
    // the framework's look draws it.
    class CompactControlsLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        // A bool component property; true makes a toggle a letter toggle.
        static inline const juce::Identifier letterToggleProperty { "letterToggle" };

        static bool isLetterToggle (const juce::Component&);
        static void makeLetterToggle (juce::ToggleButton&);

        // Where a toggle that is no letter toggle draws its tick box.
        static juce::Rectangle<int> tickBoxArea (const juce::ToggleButton&);

        // Where a toggle draws its caption and with which font (the whole box for a letter toggle).
        static juce::Rectangle<int> toggleTextArea (const juce::ToggleButton&);
        static juce::Font toggleFont (const juce::ToggleButton&);

        // Where a combo box shows its text (in the box's own coordinates, borders taken off).
        static juce::Rectangle<int> comboTextArea (const juce::ComboBox&);
        static juce::Font comboFont();

        // The font and border of the slider text boxes.
        static juce::Font sliderTextBoxFont();
        static juce::BorderSize<int> sliderTextBoxBorder() noexcept { return { 1, 1, 1, 1 }; }

        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled, bool highlighted, bool down) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
    };

    using SharedCompactControlsLookAndFeel = juce::SharedResourcePointer<CompactControlsLookAndFeel>;
} // namespace dsg
