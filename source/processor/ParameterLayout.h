#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace dsg
{
    // The 23 automatable parameters, in the order the host lists them.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Genre parameter index to genre code: 1, 2 and 3 stay, anything else is the first genre (0).
    int toGenreCode (int value) noexcept;

    // "bars" choice index to a bar count: 0 -> 1, 2 -> 4, 3 -> 8, 4 -> 16, anything else -> 2.
    int choiceIndexToBars (int index) noexcept;

    // Bar count to the "bars" choice index, going to the nearest entry not below the count.
    int barsToChoiceIndex (int bars) noexcept;

    // The readers below on a raw value the caller looked up once (null: no such parameter). They never
    // allocate, so the audio thread can use them.
    float readRawParameter (const std::atomic<float>* raw, float fallback) noexcept;
    int readIntParameter (const std::atomic<float>* raw, int fallback) noexcept;
    bool readBoolParameter (const std::atomic<float>* raw, bool fallback) noexcept;

    // Raw (plain) value of a parameter, or the fallback when the tree has no such parameter.
    float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback);

    // Raw value truncated toward zero, for choice and int parameters.
    int readIntParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, int fallback);

    // A bool parameter is on when its raw value is above 0.5.
    bool readBoolParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool fallback);
} // namespace dsg
