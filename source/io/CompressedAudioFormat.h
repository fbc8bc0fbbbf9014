#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace dsg
{
    // A compressed format read through a decoder of its own, at whatever rate and channel count its
    // streams have. Reading only: there is no writer.
    class CompressedAudioFormat : public juce::AudioFormat
    {
    public:
        using juce::AudioFormat::AudioFormat;

        juce::Array<int> getPossibleSampleRates() override { return {}; }
        juce::Array<int> getPossibleBitDepths() override { return {}; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }
        bool isCompressed() override { return true; }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
        {
            return nullptr;
        }

        using juce::AudioFormat::createWriterFor;
    };
} // namespace dsg
