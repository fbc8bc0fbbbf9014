#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace dsg
{
    // A choice parameter whose list holds a single entry (a genre with one substyle). The framework's
    // choice parameter divides by the list's last index, so with one entry it reports a NaN normalised
    // value to the host; this one always sits on index 0 with a plain 0..1 range.
    class SingleChoiceParameter final : public juce::RangedAudioParameter
    {
    public:
        SingleChoiceParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, juce::String onlyChoice)
            : juce::RangedAudioParameter (parameterID, parameterName)
            , choice (std::move (onlyChoice))
        {
        }

        const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

        float getValue() const override { return 0.0f; }
        void setValue (float) override {}
        float getDefaultValue() const override { return 0.0f; }
        int getNumSteps() const override { return 1; }
        bool isDiscrete() const override { return true; }
        juce::String getText (float, int maximumLength) const override { return choice.substring (0, maximumLength); }
        float getValueForText (const juce::String&) const override { return 0.0f; }
        juce::StringArray getAllValueStrings() const override { return { choice }; }

        const juce::String& getChoice() const noexcept { return choice; }

    private:
        const juce::String choice;
        const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleChoiceParameter)
    };
} // namespace dsg
