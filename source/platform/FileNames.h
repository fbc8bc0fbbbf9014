#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// File names as the bytes they are. A name made on another system need not be UTF-8 (Windows-1252
// "café" is "caf\xe9"): the framework's text keeps such bytes as they are, but its own splitting and
// cleaning read a name by character and cut it by another count, so they cut it in the wrong place or
// turn a stray byte into another character. These work on the bytes.
namespace dsg::platform
{
    // The bytes the text holds.
    std::string bytesOf (const juce::String& text);

    // The text that holds exactly these bytes.
    juce::String textOfBytes (std::string_view bytes);

    // The start of the bytes that fits in maxBytes and ends before a character, never inside one.
    std::string_view leadingCharacters (std::string_view bytes, size_t maxBytes) noexcept;

    // The first `count` characters of the bytes. A character starts at every byte that does not
    // continue one; a stray continuation byte stays with the character before it, so that no cut
    // falls between a character and the bytes that follow it.
    std::string_view firstCharacters (std::string_view bytes, size_t count) noexcept;

    // The bytes of a file's name (what follows the path's last separator).
    std::string nameBytesOf (const juce::File& file);

    struct FileNameParts
    {
        juce::String stem; // the name without its extension
        juce::String extension; // from the name's last dot, the dot included; empty without a dot
    };

    // A file's name split as the framework splits one (at its last dot), on the bytes.
    FileNameParts splitFileName (const juce::File& file);

    // What the framework's createLegalFileName makes of a name, on the bytes: the characters that
    // some file systems refuse ("#@,;:<>*^|?\/ and the double quote) are removed, and a name of more
    // than 128 characters is cut to 128, keeping a short last dotted part. Every other byte stays.
    juce::String legalFileName (const juce::String& name);
} // namespace dsg::platform
