#pragma once

#include "model/SoundLayerState.h"
#include "processor/strip/ReverbRooms.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dsg
{
    // How the drum reverb mixes: the weights of its two rooms, the corners of the band that the wet
    // signal is limited to (as one-pole coefficients) and the dry and wet gains.
    struct DrumReverbMix
    {
        float earlyWeight = 0.0f;
        float tailWeight = 0.0f;
        float lowCornerHz = 0.0f;
        float highCornerHz = 0.0f;
        float lowPole = 0.0f;
        float highPole = 0.0f;
        float dryGain = 1.0f;
        float wetGain = 0.0f;
    };

    // For sanitised settings at a stage sample rate.
    DrumReverbMix drumReverbMixFor (const DrumReverbSettings& settings, double sampleRate) noexcept;

    // The framework reverb parameters of the early and the tail room (wet only) for sanitised settings.
    std::array<juce::Reverb::Parameters, 2> drumReverbRoomsFor (const DrumReverbSettings& settings) noexcept;

    // The drum reverb: a predelay line feeding a short ("early") and a long ("tail") room, cross-faded
    // by `erTail`, band-limited and mixed with the dry signal at constant power.
    class DrumReverbState
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const DrumReverbSettings& settings) noexcept;

        // The predelay in samples for these settings: at most 60 ms.
        int predelaySamples (const DrumReverbSettings& settings) const noexcept;
        int getMaxPredelay() const noexcept { return maxPredelay; }

    private:
        void fitBuffers (int channels, int numSamples) noexcept;
        void updateRooms (const DrumReverbSettings& settings) noexcept;

        double sampleRate = 44100.0;
        int maxBlock = 1;
        int maxPredelay = 1;
        int writeIndex = 0;
        int largestBlock = 0;
        int lineLength = 0;
        juce::AudioBuffer<float> line; // the predelay line, one ring per channel
        juce::AudioBuffer<float> delayedBuffer, earlyBuffer, tailBuffer; // the rooms' input and outputs
        ReverbRooms rooms;
        std::vector<float> wetLow, wetBand; // per-channel states of the wet band-limit filters
        bool roomsConfigured = false;
    };
} // namespace dsg
