#pragma once

#include "library/StyleLabState.h"

#include <juce_graphics/juce_graphics.h>

// The Style Lab panel's choices and the texts it derives from its state and draft.
namespace dsg
{
    // The selector items, in order (ids from 1).
    const juce::StringArray& styleLabGenreChoices(); // "Dust Groove", "Rap", "Trap", "Drill"
    const juce::StringArray& styleLabBarChoices(); // "1", "2", "4", "8", "16"
    const juce::StringArray& styleLabMoodChoices(); // "Unspecified", then the moods
    const juce::StringArray& styleLabDensityChoices(); // "Unspecified", then the density profiles

    // The genre when it is one of the choices, else "Dust Groove".
    juce::String styleLabGenreOrDefault (const juce::String& genre);

    // The substyle selector's items and the one it shows: the wanted name when offered, else the first.
    // With no names offered, the wanted name alone (when there is one).
    struct SubstyleSelection
    {
        juce::StringArray choices;
        juce::String chosen;
    };

    SubstyleSelection chooseSubstyle (juce::StringArray choices, const juce::String& wanted);

    // Text split at every ',', each piece trimmed, empty pieces dropped.
    juce::StringArray parseStyleLabTags (const juce::String& text);

    // Tags as the tags editor shows them.
    juce::String formatStyleLabTags (const juce::StringArray& tags);

    // The bars selector's text as a bar count; anything below 2 gives 1.
    int barsFromChoiceText (const juce::String& text);

    // "Draft: No Capture", "Draft: Unsaved Draft" or "Draft: Saved", with its colour.
    struct DraftStatus
    {
        juce::String text;
        juce::Colour colour;
    };

    DraftStatus draftStatusFor (const StyleLabDraftState& draft);

    // The colours of the status line.
    namespace stylelab_status
    {
        const juce::Colour success { 0xff98cca8 };
        const juce::Colour warning { 0xfff6ba58 };
        const juce::Colour neutral { 0xffa2aebc };
        const juce::Colour working { 0xffb6beca };
    } // namespace stylelab_status
} // namespace dsg
