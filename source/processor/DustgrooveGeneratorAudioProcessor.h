#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace dsg
{
    // The plug-in processor the host creates: owns the parameters and the one live pattern project.
    class DustgrooveGeneratorAudioProcessor : public juce::AudioProcessor
    {
    public:
        DustgrooveGeneratorAudioProcessor();
        ~DustgrooveGeneratorAudioProcessor() override;

        void prepareToPlay (double sampleRate, int samplesPerBlock) override;
        void releaseResources() override;
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
        using juce::AudioProcessor::processBlock;

        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override { return true; }

        const juce::String getName() const override { return "Vork"; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        // Writes a parameter the way every operation of the processor does: snapped to the range's
        // legal value and sent to the host inside a change gesture. Unknown IDs are ignored.
        void setParameterValue (const juce::String& id, float plainValue);

        // "bpm_lock" is on.
        bool isBpmLocked() const;

        // The sample-apply mode of "sample_apply_mode": 0, 2 and 3 as such, anything else Blend (1).
        int readSampleApplyMode() const;

    private:
        std::mutex projectLock; // guards the live project; [message thread] and [audio thread]

    public:
        juce::AudioProcessorValueTreeState parameters;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DustgrooveGeneratorAudioProcessor)
    };
} // namespace dsg
