#pragma once

#include <juce_core/juce_core.h>

namespace dsg
{
    // U+FFFD, the character that stands for one that cannot be stored.
    inline constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    // A Unicode scalar value: at most U+10FFFF and not a surrogate.
    inline constexpr bool isUnicodeScalarValue (juce::juce_wchar c) noexcept
    {
        return (juce::uint32) c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
    }

    inline constexpr bool isHighSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdbff; }
    inline constexpr bool isLowSurrogate (juce::juce_wchar c) noexcept { return c >= 0xdc00 && c <= 0xdfff; }

    // The character that a high and a low surrogate stand for together.
    inline constexpr juce::juce_wchar joinSurrogates (juce::juce_wchar high, juce::juce_wchar low) noexcept
    {
        return 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
    }

    // Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    bool isStrictUtf8 (const char* bytes, size_t size) noexcept;

    // True when the text holds strict UTF-8, every character a Unicode scalar value.
    bool hasOnlyValidCodePoints (const juce::String& text) noexcept;

    // The text as every format we write can store it and read back, made from the bytes it holds (a
    // file name that is not UTF-8 keeps its bytes in the framework's text, where reading it by
    // character would cut it at a stray byte or invent characters from it). A high surrogate followed
    // by a low one (a character beyond the basic plane that arrived as two UTF-16 units, as some text
    // boxes and UTF-16 files deliver them) becomes that one character; any other surrogate, any value
    // above U+10FFFF, and each byte or broken sequence that is no UTF-8 becomes U+FFFD. Valid text
    // comes back as it was.
    juce::String withValidCodePoints (const juce::String& text);
} // namespace dsg
