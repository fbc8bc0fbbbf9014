#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace dsg
{
    // An on/off parameter that keeps only 0 or 1. The framework's bool parameter keeps whatever raw
    // value a host sends (0.37, say) while the state stores the snapped 0 or 1; restoring that state
    // then changes nothing the parameter tree can see, and the host reads back its odd raw value.
    class SnappedBoolParameter final : public juce::RangedAudioParameter
    {
    public:
        SnappedBoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultOn)
            : juce::RangedAudioParameter (parameterID, parameterName)
            , value (defaultOn ? 1.0f : 0.0f)
            , defaultValue (defaultOn ? 1.0f : 0.0f)
        {
        }

        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

        float getValue() const override { return value.load(); }
        void setValue (float newValue) override { value = newValue >= 0.5f ? 1.0f : 0.0f; }
        float getDefaultValue() const override { return defaultValue; }
        int getNumSteps() const override { return 2; }
        bool isDiscrete() const override { return true; }
        bool isBoolean() const override { return true; }

        juce::String getText (float normalised, int maximumLength) const override
        {
            return juce::String (normalised >= 0.5f ? "On" : "Off").substring (0, maximumLength);
        }

        float getValueForText (const juce::String& text) const override
        {
            const auto lower = text.trim().toLowerCase();

            if (lower == "on" || lower == "yes" || lower == "true")
                return 1.0f;

            if (lower == "off" || lower == "no" || lower == "false")
                return 0.0f;

            return lower.getIntValue() != 0 ? 1.0f : 0.0f;
        }

    private:
        std::atomic<float> value;
        const float defaultValue;
        const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBoolParameter)
    };
} // namespace dsg
