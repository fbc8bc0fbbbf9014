#pragma once

#include "ui/widgets/CompactControlsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Measures the texts a component's children show against the boxes they are drawn in, with the fonts
// they are drawn with, so that a test can say which texts a user would see cut, squeezed or hidden.
namespace dsg::test
{
    // Collects the texts that do not fit, as "text (needs/has)".
    struct TextFit
    {
        juce::StringArray cut;

        // The text needs its full width and its font's height inside the area.
        void check (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area)
        {
            const auto needed = font.getStringWidthFloat (text);

            if (text.isNotEmpty() && (needed > (float) area.getWidth() || area.getHeight() <= 0))
                cut.add (text + " (" + juce::String (needed, 1) + "/" + juce::String (area.getWidth()) + ")");
        }

        // A label draws its text inside its borders; its glyphs may use the borders' height, not more.
        void checkLabel (const juce::Label& label)
        {
            const auto font = label.getFont();
            check (label.getText(), font, label.getBorderSize().subtractedFrom (label.getLocalBounds()));

            if (label.getText().isNotEmpty() && font.getHeight() > (float) label.getHeight())
                cut.add (label.getText() + " (" + juce::String (font.getHeight(), 1) + " px high in " + juce::String (label.getHeight()) + ")");
        }

        // A toggle drawn by the compact controls' look: its caption right of the tick box.
        void checkToggle (const juce::ToggleButton& toggle)
        {
            check (toggle.getButtonText(), CompactControlsLookAndFeel::toggleFont (toggle), CompactControlsLookAndFeel::toggleTextArea (toggle));
        }

        // As the framework's look draws a text button: indents from its corners, one line, unsqueezed.
        void checkTextButton (juce::TextButton& button)
        {
            const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
            const auto indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + juce::jmin (button.getHeight(), button.getWidth()) / 4);
            check (button.getButtonText(), font, button.getLocalBounds().reduced (indent, 0));
        }

        void checkComboItems (const juce::ComboBox& box, const juce::StringArray& items)
        {
            for (const auto& item : items)
                check (item, CompactControlsLookAndFeel::comboFont(), CompactControlsLookAndFeel::comboTextArea (box));
        }
    };

    // What the framework's look draws on a text button: the glyphs it lays out in the button's text
    // area, squeezing the text down to 70 % of its width and cutting it with "..." beyond that.
    inline juce::String drawnButtonText (juce::TextButton& button)
    {
        const auto font = button.getLookAndFeel().getTextButtonFont (button, button.getHeight());
        const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        const auto corner = juce::jmin (button.getHeight(), button.getWidth()) / 2;
        const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const auto leftIndent = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
        const auto rightIndent = juce::jmin (fontHeight, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
        const auto textWidth = button.getWidth() - leftIndent - rightIndent;

        if (textWidth <= 0)
            return {};

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, button.getButtonText(), (float) leftIndent, (float) yIndent, (float) textWidth, (float) (button.getHeight() - 2 * yIndent), juce::Justification::centred, 2);

        juce::String shown;
        for (const auto& glyph : glyphs)
            shown += juce::String::charToString (glyph.getCharacter());

        return shown;
    }

    // The visible children with an area.
    inline juce::Array<juce::Component*> shownChildren (juce::Component& parent)
    {
        juce::Array<juce::Component*> shown;

        for (auto* child : parent.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.add (child);

        return shown;
    }
} // namespace dsg::test
