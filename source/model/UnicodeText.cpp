#include "model/UnicodeText.h"

#include <cstring>
#include <string>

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

    namespace
    {
        bool isContinuationByte (unsigned char byte) noexcept { return (byte & 0xc0) == 0x80; }

        // One character as the framework reads it out of its UTF-8 text, and how many bytes it took.
        struct HeldCharacter
        {
            juce::juce_wchar character = replacementCharacter; // U+FFFD for bytes that are no character
            size_t length = 1;
        };

        // A lead byte and the continuation bytes it announces stand for one character: itself when it
        // is strict UTF-8; a surrogate when it is one encoded alone (how the framework holds a UTF-16
        // unit); otherwise (a value beyond Unicode, an overlong form, a sequence cut short) U+FFFD, as
        // does a continuation byte without its lead.
        HeldCharacter readHeldCharacter (const unsigned char* bytes, size_t size) noexcept
        {
            const auto lead = bytes[0];

            if (lead < 0x80)
                return { lead, 1 };

            if (lead < 0xc0)
                return {};

            const size_t extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
            size_t length = 1;

            while (length <= extra && length < size && isContinuationByte (bytes[length]))
                ++length;

            if (length <= extra)
                return { replacementCharacter, length };

            auto value = (juce::juce_wchar) (lead & (0x7f >> (extra + 1)));

            for (size_t k = 1; k <= extra; ++k)
                value = (value << 6) | (bytes[k] & 0x3f);

            if (isStrictUtf8 (reinterpret_cast<const char*> (bytes), length))
                return { value, length };

            const auto encodedSurrogate = lead == 0xed && bytes[1] >= 0xa0;
            return { encodedSurrogate ? value : replacementCharacter, length };
        }

        const char* rawBytes (const juce::String& text, size_t& size) noexcept
        {
            const auto* bytes = text.toRawUTF8();
            size = std::strlen (bytes);
            return bytes;
        }
    } // namespace

    bool hasOnlyValidCodePoints (const juce::String& text) noexcept
    {
        size_t size = 0;
        const auto* bytes = rawBytes (text, size);
        return isStrictUtf8 (bytes, size);
    }

    juce::String withValidCodePoints (const juce::String& text)
    {
        size_t size = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*> (rawBytes (text, size));

        if (isStrictUtf8 (reinterpret_cast<const char*> (bytes), size))
            return text;

        std::string result;
        result.reserve (size + size / 2);

        for (size_t i = 0; i < size;)
        {
            auto held = readHeldCharacter (bytes + i, size - i);
            i += held.length;

            if (isHighSurrogate (held.character))
            {
                const auto next = i < size ? readHeldCharacter (bytes + i, size - i) : HeldCharacter {};

                if (isLowSurrogate (next.character))
                {
                    held.character = joinSurrogates (held.character, next.character);
                    i += next.length;
                }
            }

            char encoded[4] = {};
            juce::CharPointer_UTF8 end (encoded);
            end.write (isUnicodeScalarValue (held.character) ? held.character : replacementCharacter);
            result.append (encoded, (size_t) (end.getAddress() - encoded));
        }

        return juce::String (juce::CharPointer_UTF8 (result.data()), juce::CharPointer_UTF8 (result.data() + result.size()));
    }
} // namespace dsg
