#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>

namespace dsg::test
{
    // Text from UTF-8 bytes written into the test's source.
    inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // Text that holds these bytes as they stand, UTF-8 or not, as the framework keeps the name of a file
    // that is not UTF-8.
    inline juce::String bytes (const std::string& raw)
    {
        return juce::String (juce::CharPointer_UTF8 (raw.data()), juce::CharPointer_UTF8 (raw.data() + raw.size()));
    }

    // The text of these characters one by one, as a text box that delivers UTF-16 units builds it: a
    // surrogate stays a character of its own.
    inline juce::String units (std::initializer_list<juce::juce_wchar> characters)
    {
        juce::String text;

        for (const auto c : characters)
            text += juce::String::charToString (c);

        return text;
    }
} // namespace dsg::test
