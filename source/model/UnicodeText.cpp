#include "model/UnicodeText.h"

namespace dsg
{
    bool hasOnlyValidCodePoints (const juce::String& text) noexcept
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (! isUnicodeScalarValue (p.getAndAdvance()))
                return false;

        return true;
    }

    juce::String withValidCodePoints (const juce::String& text)
    {
        if (hasOnlyValidCodePoints (text))
            return text;

        juce::String result;
        auto p = text.getCharPointer();

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (isUnicodeScalarValue (c))
            {
                result += juce::String::charToString (c);
            }
            else if (isHighSurrogate (c) && isLowSurrogate (*p))
            {
                result += juce::String::charToString (joinSurrogates (c, p.getAndAdvance()));
            }
            else
            {
                result += juce::String::charToString (replacementCharacter);
            }
        }

        return result;
    }
} // namespace dsg
