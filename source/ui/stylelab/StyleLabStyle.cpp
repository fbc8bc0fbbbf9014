/*
 * Stateless helpers for painting a card, colouring a text field and laying out a row, each working
 * only on the objects passed in.
 */
#include "ui/stylelab/StyleLabStyle.h"

namespace dsg
{
    juce::Rectangle<float> paintStyleLabCard (juce::Graphics& g, juce::Rectangle<int> bounds, float inset, float corner)
    {
        g.fillAll (juce::Colour (0xff0e1116));

        const auto card = bounds.toFloat().reduced (inset);
        g.setColour (juce::Colour (0xff161b22));
        g.fillRoundedRectangle (card, corner);
        g.setColour (juce::Colour (0xff2a3442));
        g.drawRoundedRectangle (card, corner, 1.0f);
        return card;
    }

    void styleStyleLabTextField (juce::TextEditor& editor, juce::Colour background, juce::Colour outline, std::optional<juce::Colour> text)
    {
        editor.setColour (juce::TextEditor::backgroundColourId, background);
        editor.setColour (juce::TextEditor::outlineColourId, outline);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff6894d6));

        // An empty optional leaves the editor's current text colour in place.
        if (text.has_value())
            editor.setColour (juce::TextEditor::textColourId, *text);
    }

    juce::Rectangle<int> takeFromLeft (juce::Rectangle<int>& row, int width, int gapAfter)
    {
        // Both calls shrink the caller's row, so repeated calls walk rightwards: on a row 100
        // wide, width 30 and gap 5 leave 65.
        const auto taken = row.removeFromLeft (width);
        row.removeFromLeft (gapAfter);
        return taken;
    }
} // namespace dsg
