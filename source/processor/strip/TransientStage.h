#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace dsg
{
    // What the transient shaper does with sanitised settings at a sample rate: the followers'
    // coefficients (rise and fall of the fast, mid and slow one) and the terms of the gain and of the
    // limiter. gain = clamp (levelNormaliser (sustainFactor tanh (sustainCurve sustainness) + 1)
    // (attackFactor tanh (attackCurve attackness) + 1) outputGain, 0.32, 4); limited y =
    // tanh (y limiterIn) limiterOut.
    struct DrumTransientShape
    {
        float fastRise, fastFall, midRise, midFall, slowRise, slowFall;
        float levelNormaliser, sustainFactor, attackFactor, outputGain, sustainCurve, attackCurve;
        float limiterIn, limiterOut;
    };

    DrumTransientShape drumTransientShapeFor (const DrumTransientSettings& settings, double sampleRate) noexcept;

    // The followers' ratios below these levels and the gain's bounds.
    constexpr float transientEnvelopeFloor = 0.03f; // keeps the attack and sustain ratios finite in silence
    constexpr float transientMinGain = 0.32f, transientMaxGain = 4.0f;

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

        // Whether the gains and the limiter work eight samples at a time where the processor can
        // (prepare turns it on there). Both ways give the same bits; tests turn it off to check the
        // four-lane way.
        void setWideRegisters (bool on) noexcept;

    private:
        static constexpr int chunkCapacity = 256;
        static constexpr int pipelineRun = 32;

        template <bool Sustain, bool Attack>
        void computeGains (int begin, int end, const DrumTransientShape& shape) noexcept;

        void followChunk (int begin, int end, const DrumTransientShape& shape) noexcept;
        const DrumTransientShape& shapeFor (const DrumTransientSettings& settings) noexcept;

        double sampleRate = 44100.0;
        bool wideRegisters = false;
        float fastEnv = 0.0f;
        float midEnv = 0.0f;
        float slowEnv = 0.0f;

        // The last block's shape and the settings it was worked out for: settings rarely change, and
        // the shape costs several exponentials.
        DrumTransientSettings shapeSettings;
        DrumTransientShape cachedShape {};
        bool shapeValid = false;

        // The followers and then the gain over a chunk.
        std::array<float, chunkCapacity> fastWork {}, midWork {}, slowWork {}, gainWork {};
    };
} // namespace dsg
