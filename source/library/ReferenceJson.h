#pragma once

#include <juce_core/juce_core.h>

// JSON reading and writing shared by the Style Lab files. metadata.json comes from other machines, so
// its reader bounds what a file can make it do: size, nesting, and numbers that do not fit.
namespace dsg::stylelab
{
    constexpr size_t maxMetadataBytes = 8u * 1024u * 1024u;
    constexpr int maxMetadataDepth = 64;

    extern const char* const metadataParseFailed; // "metadata.json parse failed."
    extern const char* const metadataTooLarge;
    extern const char* const metadataTooDeep;

    // Parses metadata.json text with the framework's JSON parser. False, with one of the texts above,
    // for text over 8 MiB, nesting deeper than 64, invalid JSON, an empty text or a null root. Integer
    // literals too long for the parser's 64-bit accumulator are read as floating point instead; a
    // surrogate pair escape ("\ud83e\udd41") reads as its one character, a lone surrogate and "\u0000"
    // as U+FFFD.
    bool parseMetadataJson (const juce::String& text, juce::var& root, juce::String& error);

    // Values of a parsed file, with the framework's conversions between kinds made safe: a missing
    // value or null gives the default, integers saturate at the int range, a number that is not finite
    // gives the default.
    int intFromVar (const juce::var& value, int fallback);
    float floatFromVar (const juce::var& value, float fallback);
    bool boolFromVar (const juce::var& value, bool fallback);
    juce::String textFromVar (const juce::var& value, const juce::String& fallback);

    // The same for the member `key` of an object (a value that is not an object has no members).
    int readInt (const juce::var& object, const juce::Identifier& key, int fallback);
    float readFloat (const juce::var& object, const juce::Identifier& key, float fallback);
    bool readBool (const juce::var& object, const juce::Identifier& key, bool fallback);
    juce::String readText (const juce::var& object, const juce::Identifier& key, const juce::String& fallback = {});

    // A JSON object (the framework counts arrays as objects too).
    inline bool isJsonObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

    // A new JSON object to fill in key order.
    juce::var makeObject();

    // The value as single-line JSON with at most 15 decimal places. Characters beyond the basic plane
    // (emoji, ...) are written as themselves in UTF-8, not as escaped surrogate pairs; what a text holds
    // that is no character (see withValidCodePoints) is written as U+FFFD.
    juce::String toJsonText (const juce::var& value);

    // Writes JSON text (UTF-8, no byte-order mark) into a hidden temporary file beside the target, then
    // moves it over the target once every byte is on the disk; the target is untouched and no partial
    // file is left when anything fails.
    bool writeJsonFile (const juce::File& target, const juce::String& jsonText);
} // namespace dsg::stylelab
