#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace dsg
{
    // The drum transient shaper: three level followers tell attack from sustain; the gain lifts or
    // cuts each, adds the output gain and, with `limit`, soft-limits the result. The followers run
    // sample by sample; the gain and the limiter, the costly part, over whole runs of samples in
    // loops that vectorise.
    class TransientStageState
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const DrumTransientSettings& settings) noexcept;

    private:
        static constexpr int chunkCapacity = 256;

        // What the gain of one block is made of.
        struct Shape
        {
            float levelNormaliser, sustainFactor, attackFactor, outputGain, sustainCurve, attackCurve;
        };

        template <bool Sustain, bool Attack>
        void computeGains (int numSamples, const Shape& shape) noexcept;

        double sampleRate = 44100.0;
        float fastEnv = 0.0f;
        float midEnv = 0.0f;
        float slowEnv = 0.0f;

        // The followers and then the gain over a chunk.
        std::array<float, chunkCapacity> fastWork {}, midWork {}, slowWork {}, gainWork {};
    };
} // namespace dsg
