/*
 * Draws toggles, combo boxes and slider text boxes in a compact form on top of LookAndFeel_V4. The
 * rectangles and fonts come from static functions which the drawing overrides call themselves, so
 * code that measures with them gets the values used for painting. A property stored on the
 * component decides whether a toggle becomes a tick box with a caption or one lettered box, and
 * both forms take their colours from the same helper.
 */
#include "ui/widgets/CompactControlsLookAndFeel.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        constexpr float toggleFontHeight = 11.5f;
        constexpr int tickSide = 10;
        constexpr int tickX = 1;
        constexpr int tickGap = 3; // between the tick box and the caption
        constexpr float letterFontHeight = 12.0f;
        constexpr int arrowZoneWidth = 16; // the combo box's arrow, at its right end
        // The order is top, left, bottom, right, so the 3 pixels are on the left, before the text.
        const juce::BorderSize<int> comboLabelBorder { 1, 3, 1, 1 };

        // The box of a toggle, a letter toggle's whole body or a tick box: filled with the toggle's tick
        // colour while on (its mark drawn dark on it), dark with a grey outline while off.
        struct ToggleBoxColours
        {
            juce::Colour fill, outline, mark;
        };

        ToggleBoxColours toggleBoxColours (const juce::Component& toggle, bool on, bool enabled, bool highlighted, bool down)
        {
            // Disabled toggles keep their on or off colours; fill, outline and mark are all faded
            // by the same factor.
            const auto alpha = enabled ? 1.0f : 0.4f;
            auto fill = on ? toggle.findColour (juce::ToggleButton::tickColourId) : juce::Colour (0xff262b33);

            // Hover and press can apply together: the fill is then brightened first and darkened
            // after.
            if (highlighted)
                fill = fill.brighter (0.12f);
            if (down)
                fill = fill.darker (0.15f);

            // Derived after the hover and press shading, so while on the outline follows the
            // shaded fill; while off it stays a fixed grey.
            const auto outline = on ? fill.brighter (0.3f) : juce::Colour (0xff4a5262);
            const auto mark = on ? juce::Colour (0xff121316) : juce::Colour (0xffc8d0dc);
            return { fill.withMultipliedAlpha (alpha), outline.withMultipliedAlpha (alpha), mark.withMultipliedAlpha (alpha) };
        }

        void fillToggleBox (juce::Graphics& g, juce::Rectangle<float> box, float corner, const ToggleBoxColours& colours)
        {
            g.setColour (colours.fill);
            g.fillRoundedRectangle (box, corner);
            g.setColour (colours.outline);
            g.drawRoundedRectangle (box, corner, 1.0f);
        }
    } // namespace

    juce::Rectangle<int> CompactControlsLookAndFeel::tickBoxArea (const juce::ToggleButton& button)
    {
        // Leaves at least 2 pixels above and below the box where the height allows: a button 20
        // high gets a 10-pixel box at y 5, one 12 high an 8-pixel box at y 2. At a height of 4 or
        // less the side is 0.
        const auto side = juce::jmin (tickSide, juce::jmax (0, button.getHeight() - 4));
        return { tickX, (button.getHeight() - side) / 2, side, side };
    }

    bool CompactControlsLookAndFeel::isLetterToggle (const juce::Component& component)
    {
        // A component without the property yields a void var, which converts to false.
        return static_cast<bool> (component.getProperties()[letterToggleProperty]);
    }

    void CompactControlsLookAndFeel::makeLetterToggle (juce::ToggleButton& button)
    {
        button.getProperties().set (letterToggleProperty, true);
    }

    juce::Rectangle<int> CompactControlsLookAndFeel::toggleTextArea (const juce::ToggleButton& button)
    {
        if (isLetterToggle (button))
            return button.getLocalBounds();

        // With a full-size tick box the caption starts at 1 + 10 + 3 = 14 pixels, and one pixel
        // stays free on the right.
        return button.getLocalBounds().withTrimmedLeft (tickBoxArea (button).getRight() + tickGap).withTrimmedRight (1);
    }

    juce::Font CompactControlsLookAndFeel::toggleFont (const juce::ToggleButton& button)
    {
        if (isLetterToggle (button))
            return makeFont (juce::jmin (letterFontHeight, static_cast<float> (button.getHeight())), true);

        // A button 12 high gets a 10-pixel font; the inner maximum keeps the height positive on
        // buttons of 2 pixels or less.
        return makeFont (juce::jmin (toggleFontHeight, static_cast<float> (juce::jmax (1, button.getHeight() - 2))));
    }

    void CompactControlsLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
    {
        const auto on = button.getToggleState();

        if (isLetterToggle (button))
        {
            const auto boxColours = toggleBoxColours (button, on, button.isEnabled(), highlighted, down);
            // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres,
            // keeping it sharp and inside the button.
            fillToggleBox (g, button.getLocalBounds().toFloat().reduced (0.5f), 4.0f, boxColours);

            g.setColour (boxColours.mark);
            g.setFont (toggleFont (button));
            g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
            return;
        }

        const auto tick = tickBoxArea (button).toFloat();
        drawTickBox (g, button, tick.getX(), tick.getY(), tick.getWidth(), tick.getHeight(), on, button.isEnabled(), highlighted, down);

        g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
        g.setFont (toggleFont (button));
        g.drawText (button.getButtonText(), toggleTextArea (button), juce::Justification::centredLeft, true);
    }

    // The framework's tick box insets its tick by 4 and 5 pixels, which leaves nothing of the tick in a
    // 10-pixel box; this one scales the tick to the box and fills the box while ticked.
    void CompactControlsLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& toggle, float x, float y, float w, float h, bool ticked, bool enabled, bool highlighted, bool down)
    {
        const auto box = juce::Rectangle<float> (x, y, w, h).reduced (0.5f);
        const auto boxColours = toggleBoxColours (toggle, ticked, enabled, highlighted, down);
        // A 10-pixel box is 9 wide after the inset, so its corner is 2.25; smaller boxes get
        // smaller corners and don't turn into circles.
        fillToggleBox (g, box, juce::jmin (2.5f, box.getWidth() / 4.0f), boxColours);

        if (! ticked)
            return;

        // A fifth is taken off every side, leaving 5.4 of 9 pixels; the tick is scaled into that
        // with its proportions kept.
        const auto markArea = box.reduced (box.getWidth() * 0.2f, box.getHeight() * 0.2f);
        auto mark = getTickShape (1.0f);
        g.setColour (boxColours.mark);
        g.fillPath (mark, mark.getTransformToScaleToFit (markArea, true));
    }

    juce::Font CompactControlsLookAndFeel::comboFont() { return makeFont (12.0f); }

    juce::Font CompactControlsLookAndFeel::getComboBoxFont (juce::ComboBox&) { return comboFont(); }

    juce::Rectangle<int> CompactControlsLookAndFeel::comboTextArea (const juce::ComboBox& box)
    {
        // A box of 100 by 20 gives a label at (1, 1) of 83 by 18, ending at x 84 where the arrow
        // zone starts. Without the borders the text area is (4, 2), 79 by 16.
        const juce::Rectangle<int> label (1, 1, juce::jmax (0, box.getWidth() - arrowZoneWidth - 1), juce::jmax (0, box.getHeight() - 2));
        return comboLabelBorder.subtractedFrom (label);
    }

    void CompactControlsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // Adding the border back recovers the label's own rectangle. The same border must then be
        // set on the label, or the text would no longer land in comboTextArea.
        label.setBounds (comboLabelBorder.addedTo (comboTextArea (box)));
        label.setBorderSize (comboLabelBorder);
        label.setFont (comboFont());
    }

    // The pressed state and the button rectangle passed in are ignored; the arrow's place follows
    // from arrowZoneWidth, the same constant the text area uses.
    void CompactControlsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
    {
        const auto body = juce::Rectangle<int> (0, 0, width, height).toFloat().reduced (0.5f);
        const auto corner = juce::jmin (4.0f, static_cast<float> (height) / 4.0f);

        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (body, corner);
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (body, corner, 1.0f);

        // The zone is narrowed by 4 on the right to keep the arrow off the edge: in a box 100 wide
        // it spans 84 to 96, so the arrow is centred on 90.
        const auto arrowZone = juce::Rectangle<float> (static_cast<float> (width - arrowZoneWidth), 0.0f, static_cast<float> (arrowZoneWidth - 4), static_cast<float> (height));
        const auto centre = arrowZone.getCentre();
        juce::Path arrow;
        arrow.startNewSubPath (centre.x - 3.5f, centre.y - 1.5f);
        arrow.lineTo (centre.x, centre.y + 2.0f);
        arrow.lineTo (centre.x + 3.5f, centre.y - 1.5f);

        // withAlpha replaces the alpha of the arrow colour, so any transparency set in that colour
        // is lost.
        g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
        g.strokePath (arrow, juce::PathStrokeType (1.6f));
    }

    juce::Font CompactControlsLookAndFeel::sliderTextBoxFont() { return makeFont (11.0f); }

    juce::Label* CompactControlsLookAndFeel::createSliderTextBox (juce::Slider& slider)
    {
        // The base look builds and colours the label; only its font and border are replaced here.
        auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
        label->setFont (sliderTextBoxFont());
        label->setBorderSize (sliderTextBoxBorder());
        return label;
    }
} // namespace dsg
