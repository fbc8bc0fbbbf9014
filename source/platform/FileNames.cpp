/*
 * Splits, cuts and cleans file names on their raw bytes, turning framework text into bytes with
 * bytesOf and back with textOfBytes. The cutting functions return views into the caller's bytes,
 * so those bytes must outlive the result. The callers here keep them in a local string until
 * textOfBytes has copied the piece they need.
 */
#include "platform/FileNames.h"

#include <algorithm>
#include <cstring>

namespace dsg::platform
{
    namespace
    {
        // UTF-8 continuation bytes have the bit pattern 10xxxxxx, so masking the top two bits
        // tells them from bytes that start a character.
        bool isContinuationByte (char byte) noexcept { return (static_cast<unsigned char> (byte) & 0xc0) == 0x80; }

        // Counted as firstCharacters counts them.
        size_t characterCount (std::string_view bytes) noexcept
        {
            size_t count = 0;

            for (size_t i = 0; i < bytes.size(); ++i)
                if (i == 0 || ! isContinuationByte (bytes[i]))
                    ++count;

            return count;
        }
    } // namespace

    std::string bytesOf (const juce::String& text)
    {
        return text.toRawUTF8();
    }

    juce::String textOfBytes (std::string_view bytes)
    {
        // The framework reads the first byte of a range even when it is empty.
        if (bytes.empty())
            return {};

        // Copied as bytes: the framework's text of a byte range holds exactly these bytes.
        return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    }

    std::string_view leadingCharacters (std::string_view bytes, size_t maxBytes) noexcept
    {
        if (bytes.size() <= maxBytes)
            return bytes;

        auto cut = maxBytes;

        // bytes[cut] is the first byte left out; if it continues a character, the cut lies inside
        // one and moves back to its start. "café" is five bytes in UTF-8: with maxBytes 4 the cut
        // goes from 4 to 3 and leaves "caf". The early return above keeps this index in range.
        while (cut > 0 && isContinuationByte (bytes[cut]))
            --cut;

        return bytes.substr (0, cut);
    }

    std::string_view firstCharacters (std::string_view bytes, size_t count) noexcept
    {
        size_t characters = 0;

        for (size_t i = 0; i < bytes.size(); ++i)
            if (i == 0 || ! isContinuationByte (bytes[i]))
                if (characters++ == count)
                    return bytes.substr (0, i);

        return bytes;
    }

    std::string nameBytesOf (const juce::File& file)
    {
        const auto path = bytesOf (file.getFullPathName());
        const auto separator = path.find_last_of ((char) juce::File::getSeparatorChar());
        return separator == std::string::npos ? path : path.substr (separator + 1);
    }

    FileNameParts splitFileName (const juce::File& file)
    {
        const auto name = nameBytesOf (file);
        const auto dot = name.rfind ('.');

        if (dot == std::string::npos)
            return { textOfBytes (name), {} };

        // The last dot decides: "a.tar.gz" gives "a.tar" and ".gz", while ".hidden" gives an empty
        // stem and ".hidden" as extension.
        return { textOfBytes (std::string_view (name).substr (0, dot)), textOfBytes (std::string_view (name).substr (dot)) };
    }

    juce::String legalFileName (const juce::String& name)
    {
        constexpr size_t maxCharacters = 128;
        constexpr size_t shortLastPart = 12; // a dotted part this short at the end is kept when cutting

        auto bytes = bytesOf (name);
        // strchr also matches a terminating null, but bytesOf stops at the first null, so none
        // reaches this test.
        bytes.erase (std::remove_if (bytes.begin(), bytes.end(), [] (char c) { return std::strchr ("\"#@,;:<>*^|?\\/", c) != nullptr; }), bytes.end());

        const auto length = characterCount (bytes);

        if (length <= maxCharacters)
            return textOfBytes (bytes);

        const std::string_view view (bytes);
        const auto lastDot = view.rfind ('.');

        if (lastDot != std::string_view::npos)
        {
            const auto lastPart = view.substr (lastDot);
            const auto lastPartLength = characterCount (lastPart);

            // For 130 characters ending in ".wav", the first 126 are joined to those 4, making
            // 128. A last part of 12 characters or more, or a name whose only dot comes first,
            // gets the plain cut below.
            if (lastPartLength < shortLastPart && lastDot > 0)
                return textOfBytes (std::string (firstCharacters (view, maxCharacters - lastPartLength)) + std::string (lastPart));
        }

        return textOfBytes (firstCharacters (view, maxCharacters));
    }
} // namespace dsg::platform
