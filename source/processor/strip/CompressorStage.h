#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

namespace dsg
{
    // The core's times and the transient softening that a compressor setting gives.
    struct CompressorTiming
    {
        float attackMs = 0.0f; // what the gain computer is given
        float releaseMs = 0.0f;
        float softeningDepth = 0.0f; // how far a detected transient is pulled down before compression
        float fastDetectorMs = 0.0f;
        float slowDetectorMs = 0.0f;
    };

    CompressorTiming compressorTimingFor (const CompressorSettings& settings) noexcept;

    // The strip's compressor: input trim, transient softening, JUCE's gain computer, saturation, make-up
    // or output trim and a dry/wet mix with the untrimmed input.
    class CompressorStageState
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);

        // Channels beyond the prepared count pass untouched.
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const CompressorSettings& settings) noexcept;

        float getMakeupDb() const noexcept { return makeupDb; }

    private:
        void configureCore (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;
        float compressBlock (const juce::dsp::AudioBlock<float>& block, const CompressorTiming& timing) noexcept;

        juce::dsp::Compressor<float> core;
        juce::AudioBuffer<float> dryBuffer;
        double sampleRate = 44100.0;
        size_t preparedChannels = 1;
        float fastEnvelope = 0.0f;
        float slowEnvelope = 0.0f;
        float makeupDb = 0.0f;

        // What the core was last given: its setters recompute their constants, so they run on changes only.
        float coreThresholdDb = 0.0f, coreRatio = 1.0f, coreAttackMs = 1.0f, coreReleaseMs = 100.0f;
    };

    // The compressor's saturation curve for an amount in 0..1: mode 0 a normalised tanh, mode 1 harder,
    // asymmetric and partly clean. The constants are worked out once per block.
    class DriveShaper
    {
    public:
        DriveShaper (float amount, int saturationMode, int character) noexcept;
        float operator() (float x) const noexcept;

    private:
        bool hard;
        float drive, normaliser, cleanDrive;
    };

    float driveShaper (float x, float amount, int saturationMode, int character) noexcept;
} // namespace dsg
