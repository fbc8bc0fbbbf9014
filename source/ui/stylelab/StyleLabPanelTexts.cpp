/*
 * Supplies the Style Lab panel's fixed choices and converts between its texts and values. Apart
 * from the choice lists, which are built on first use and then shared, the functions keep no
 * state. Unknown or empty input falls back to a usable value instead of failing.
 */
#include "ui/stylelab/StyleLabPanelTexts.h"

namespace dsg
{
    const juce::StringArray& styleLabGenreChoices()
    {
        static const juce::StringArray choices { "Dust Groove", "Rap", "Trap", "Drill" };
        return choices;
    }

    const juce::StringArray& styleLabBarChoices()
    {
        static const juce::StringArray choices { "1", "2", "4", "8", "16" };
        return choices;
    }

    const juce::StringArray& styleLabMoodChoices()
    {
        static const juce::StringArray choices { "Unspecified", "Dark", "Aggressive", "Melancholic", "Warm", "Bouncy", "Tense", "Atmospheric" };
        return choices;
    }

    const juce::StringArray& styleLabDensityChoices()
    {
        static const juce::StringArray choices { "Unspecified", "Sparse", "Balanced", "Dense", "Busy", "Minimal", "Punchy" };
        return choices;
    }

    juce::String styleLabGenreOrDefault (const juce::String& genre)
    {
        // The comparison is case-sensitive, so "rap" gives "Dust Groove".
        return styleLabGenreChoices().contains (genre) ? genre : styleLabGenreChoices()[0];
    }

    SubstyleSelection chooseSubstyle (juce::StringArray choices, const juce::String& wanted)
    {
        if (choices.isEmpty() && wanted.isNotEmpty())
            choices.add (wanted);

        // Indexing an empty StringArray gives an empty string, so no choices and no wanted name
        // leave chosen empty. chosen is a copy and stays valid when choices is moved below.
        const auto chosen = choices.contains (wanted) ? wanted : choices[0];
        return { std::move (choices), chosen };
    }

    juce::StringArray parseStyleLabTags (const juce::String& text)
    {
        juce::StringArray tags;
        // "dusty, , boom bap" becomes "dusty" and "boom bap".
        tags.addTokens (text, ",", {});
        tags.trim();
        tags.removeEmptyStrings();
        return tags;
    }

    juce::String formatStyleLabTags (const juce::StringArray& tags)
    {
        return tags.joinIntoString (", ");
    }

    int barsFromChoiceText (const juce::String& text)
    {
        // Text without a leading number reads as 0 and so gives 1.
        const auto bars = text.getIntValue();
        return bars < 2 ? 1 : bars;
    }

    DraftStatus draftStatusFor (const StyleLabDraftState& draft)
    {
        // Tested first, so without a capture the unsaved flag has no effect.
        if (! draft.hasCapture)
            return { "Draft: No Capture", juce::Colour (0xffceb078) };

        if (draft.hasUnsavedChanges)
            return { "Draft: Unsaved Draft", stylelab_status::warning };

        return { "Draft: Saved", stylelab_status::success };
    }
} // namespace dsg
