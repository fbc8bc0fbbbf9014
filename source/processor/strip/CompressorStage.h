#pragma once

#include "model/SoundLayerState.h"
#include "processor/WideRegisters.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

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

    // The strip's compressor: input trim, transient softening, a peak-following gain computer (the
    // framework's compressor: its envelope, threshold and ratio), saturation, make-up or output trim
    // and a dry/wet mix with the untrimmed input. The level followers run sample by sample; the gain
    // curve, which the framework computes with a power function per sample, runs over whole runs of
    // samples with a power function written to vectorise.
    class CompressorStageState
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);

        // Channels beyond the prepared count pass untouched.
        void reset() noexcept;

        // Gives every channel's envelope the first channel's.
        void copyFirstChannelMemory() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const CompressorSettings& settings) noexcept;

        float getMakeupDb() const noexcept { return makeupDb; }

        // Whether the gain curve works on eight samples at a time where the processor has AVX
        // (prepare turns it on there); either way the output has the same bits.
        void setWideRegisters (bool on) noexcept { wideRegisters = on && processorHasAvx(); }

    private:
        static constexpr int chunkCapacity = 256;

        void configureCore (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;
        void configureDetectors (float fastMs, float slowMs) noexcept;
        float compressBlock (const juce::dsp::AudioBlock<float>& block, const CompressorTiming& timing) noexcept;
        float compressChunk (const juce::dsp::AudioBlock<float>& chunk, float cf, float cs, float depth) noexcept;
        template <size_t Channels>
        void followLevels (const juce::dsp::AudioBlock<float>& chunk, float cf, float cs, float depth) noexcept;

        juce::AudioBuffer<float> dryBuffer;
        double sampleRate = 44100.0;
        size_t preparedChannels = 1;
        float fastEnvelope = 0.0f;
        float slowEnvelope = 0.0f;
        float makeupDb = 0.0f;

        // The gain computer: one peak envelope per channel and the constants of its settings.
        std::vector<float> peakEnvelopes;
        float coreThresholdDb = 0.0f, coreRatio = 1.0f, coreAttackMs = 1.0f, coreReleaseMs = 100.0f;
        float threshold = 1.0f, thresholdInverse = 1.0f, gainExponent = 0.0f, attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
        bool coreConfigured = false;
        bool wideRegisters = false;

        // The transient detector's coefficients for its times, and the make-up smoother's per-block
        // step: worked out only when they change.
        float detectorFastMs = -1.0f, detectorSlowMs = -1.0f, fastCoefficient = 0.0f, slowCoefficient = 0.0f;
        float makeupCoefficient = 0.0f;

        // Each channel's envelope over a chunk.
        std::vector<float> envelopeWork;
    };

    // The compressor's saturation curve for an amount in 0..1: mode 0 a normalised tanh, mode 1 harder,
    // asymmetric and partly clean. The constants are worked out once per block.
    class DriveShaper
    {
    public:
        DriveShaper (float amount, int saturationMode, int character) noexcept;
        float operator() (float x) const noexcept;

        // The curve on every sample, in place.
        void process (float* data, int numSamples) const noexcept;

    private:
        float shapeSoft (float x) const noexcept;
        float shapeHard (float x) const noexcept;

        bool hard;
        float drive, normaliser, cleanDrive;
    };

    float driveShaper (float x, float amount, int saturationMode, int character) noexcept;
} // namespace dsg
