#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The look the Style Lab's windows share: the card they are drawn on, their text fields and the way
// their layouts take controls off a row.
namespace dsg
{
    // Fills the bounds with the window colour and draws the card (inset from the bounds, with the
    // corner size) over it. Returns the card's rectangle.
    juce::Rectangle<float> paintStyleLabCard (juce::Graphics& g, juce::Rectangle<int> bounds, float inset, float corner);

    // A text field with its background, outline and text colours; every field's outline turns
    // 0xff6894d6 while it has the focus.
    void styleStyleLabTextField (juce::TextEditor& editor, juce::Colour background, juce::Colour outline, std::optional<juce::Colour> text);

    // Takes the width from the left of the row (at most what is left), then skips the gap.
    juce::Rectangle<int> takeFromLeft (juce::Rectangle<int>& row, int width, int gapAfter);
} // namespace dsg
