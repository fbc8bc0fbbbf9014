#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

namespace dsg
{
    // The drum transient shaper: three level followers tell attack from sustain; the gain lifts or
    // cuts each, adds the output gain and, with `limit`, soft-limits the result.
    class TransientStageState
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const DrumTransientSettings& settings) noexcept;

    private:
        double sampleRate = 44100.0;
        float fastEnv = 0.0f;
        float midEnv = 0.0f;
        float slowEnv = 0.0f;
    };
} // namespace dsg
