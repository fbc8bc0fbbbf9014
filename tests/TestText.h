#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace dsg::test
{
    // Text from UTF-8 bytes written into the test's source.
    inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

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
