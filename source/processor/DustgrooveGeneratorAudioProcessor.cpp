#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

namespace dsg
{
    DustgrooveGeneratorAudioProcessor::DustgrooveGeneratorAudioProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , parameters (*this, nullptr, ParamIDs::parameterTreeType, createParameterLayout())
    {
    }

    DustgrooveGeneratorAudioProcessor::~DustgrooveGeneratorAudioProcessor() = default;

    void DustgrooveGeneratorAudioProcessor::prepareToPlay (double, int) {}

    void DustgrooveGeneratorAudioProcessor::releaseResources() {}

    bool DustgrooveGeneratorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        return layouts.getMainInputChannelSet().isDisabled()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void DustgrooveGeneratorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;
        buffer.clear();
        midi.clear();
    }

    juce::AudioProcessorEditor* DustgrooveGeneratorAudioProcessor::createEditor()
    {
        return new juce::GenericAudioProcessorEditor (*this);
    }

    void DustgrooveGeneratorAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

    void DustgrooveGeneratorAudioProcessor::setStateInformation (const void*, int) {}

    void DustgrooveGeneratorAudioProcessor::setParameterValue (const juce::String& id, float plainValue)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            return;

        const auto& range = parameter->getNormalisableRange();
        const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    bool DustgrooveGeneratorAudioProcessor::isBpmLocked() const
    {
        return readBoolParameter (parameters, ParamIDs::bpmLock, false);
    }

    int DustgrooveGeneratorAudioProcessor::readSampleApplyMode() const
    {
        constexpr int blend = 1;
        const auto mode = readIntParameter (parameters, ParamIDs::sampleApplyMode, blend);
        return (mode == 0 || mode == 2 || mode == 3) ? mode : blend;
    }
} // namespace dsg

// The factory function the plug-in wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new dsg::DustgrooveGeneratorAudioProcessor();
}
