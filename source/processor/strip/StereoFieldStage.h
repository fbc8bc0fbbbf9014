#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

namespace dsg
{
    // The stereo field: mid/side in three bands (lows kept centred, mids, air spread), with width,
    // centre focus, edge emphasis, an optional mono-safe limit on the side signal, and constant-power pan.
    // Works on channels 0 and 1; a mono block passes untouched.
    class StereoFieldState
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;

        // Reads `pan`, `width` and the stereo-field fields of the layer.
        void process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer) noexcept;

    private:
        double sampleRate = 44100.0;
        float lowSide = 0.0f;
        float airSide = 0.0f;
    };
} // namespace dsg
