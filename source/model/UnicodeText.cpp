#include "model/UnicodeText.h"

namespace dsg
{
    bool isStrictUtf8 (const char* text, size_t size) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text);

        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte

            if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
                extra = 2;
            else if (lead >= 0xf0 && lead <= 0xf4)
                extra = 3;
            else
                return false;

            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
            else if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;

            if (size - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;

            for (size_t k = 2; k <= extra; ++k)
                if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                    return false;

            i += extra + 1;
        }

        return true;
    }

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
