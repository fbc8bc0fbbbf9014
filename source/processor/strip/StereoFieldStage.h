#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace dsg
{
    // What the stereo field does with a sanitised layer at a sample rate: the poles of the low and air
    // splits of the side signal, the gains of its three bands, of the mid and of the two outputs, and
    // the edge emphasis and the mono-safe limit.
    struct StereoFieldShape
    {
        float lowPole, airPole;
        float midSideGain, airSideGain, lowSideGain, midGain, leftGain, rightGain;
        bool edge, monoSafe;
        float edgeDrive, edgeDivisor, safeScale, safeRatio;
    };

    StereoFieldShape stereoFieldShapeFor (const SoundLayerState& sanitisedLayer, double sampleRate) noexcept;

    // The stereo field: mid/side in three bands (lows kept centred, mids, air spread), with width,
    // centre focus, edge emphasis, an optional mono-safe limit on the side signal, and constant-power pan.
    // Works on channels 0 and 1; a mono block passes untouched. The band splits' filters run sample by
    // sample; everything else over whole runs of samples in loops that vectorise.
    class StereoFieldState
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;

        // Reads `pan`, `width` and the stereo-field fields of the layer.
        void process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer) noexcept;

        // Whether the shaping works eight samples at a time where the processor can (prepare turns it
        // on there). Both ways give the same bits; tests turn it off to check the four-lane way.
        void setWideRegisters (bool on) noexcept;

    private:
        static constexpr int chunkCapacity = 256;

        template <bool Edge, bool MonoSafe>
        void shapeChunk (float* left, float* right, int length, const StereoFieldShape& shape) noexcept;

        const StereoFieldShape& shapeFor (const SoundLayerState& layer) noexcept;

        double sampleRate = 44100.0;
        bool wideRegisters = false;
        float lowSide = 0.0f;
        float airSide = 0.0f;

        // The last block's shape and the settings it was worked out for (pan, width, focus, edge, low
        // centre protection, air spread): settings rarely change, and the shape costs exponentials
        // and a sine and cosine.
        std::array<float, 6> shapeSettings {};
        bool shapeMonoSafe = false;
        StereoFieldShape cachedShape {};
        bool shapeValid = false;

        // The side signal and its two low-passed forms over a chunk.
        std::array<float, chunkCapacity> sideWork {}, lowWork {}, airWork {};
    };
} // namespace dsg
