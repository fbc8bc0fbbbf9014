#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <mutex>
#include <vector>

namespace dsg
{
    constexpr int spectrumBandCount = 48;

    // What the spectrum display shows: 48 band levels 0..1 (20 Hz to 20 kHz, log spaced), the
    // decaying output level and whether anything sounds.
    struct SpectrumSnapshot
    {
        std::array<float, spectrumBandCount> bands {};
        float level = 0.0f;
        bool active = false;
    };

    // Measures the finished output, block by block. One FFT of 1024 fresh mono samples per 1024
    // samples; the bands jump up to a new peak and fall back slowly.
    //
    // The audio thread only mixes each block to mono and copies it into a lock-free FIFO. The analysis
    // runs where its result is read: getSnapshot analyses the blocks that arrived since the last call,
    // in order and block by block, so the result is the same as analysing each block as it was made.
    // While nobody reads, the FIFO fills up and further blocks are left out of the analysis.
    class OutputSpectrumAnalyser
    {
    public:
        static constexpr int fftOrder = 10;
        static constexpr int fftSize = 1 << fftOrder;

        OutputSpectrumAnalyser();

        // Empties the FIFOs and zeroes bands, level and flag. [while no block runs]
        void reset() noexcept;

        // Queues one finished block for the analysis; no FFT runs for blocks whose sample rate is not
        // above 0. Allocates nothing and takes no lock. [audio thread]
        void pushBlock (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

        // Analyses the queued blocks and returns the result. [any thread but the audio thread]
        SpectrumSnapshot getSnapshot() const noexcept;

    private:
        struct QueuedBlock
        {
            int numSamples = 0;
            double sampleRate = 0.0;
        };

        // The analysis of one block, fed in pieces.
        struct Analysis
        {
            Analysis();

            void analyseQueued (const float* samples, int numSamples, double sampleRate) noexcept;
            void finishBlock (int numSamples) noexcept;
            void computeSpectrumBands (double sampleRate) noexcept;
            float largestBand() const noexcept;

            juce::dsp::FFT fft { fftOrder };
            std::array<float, fftSize> window {};
            std::array<float, fftSize> fifo {};
            std::array<float, fftSize * 2> fftData {};
            int fifoIndex = 0;
            double sumOfSquares = 0.0;
            bool updated = false;
            std::array<float, spectrumBandCount> bands {};
            float level = 0.0f;
            bool active = false;
        };

        void drain() const noexcept;

        static constexpr int sampleQueueSize = 1 << 15;
        static constexpr int blockQueueSize = 1 << 12;

        // Written by the audio thread, read under readerLock.
        mutable juce::AbstractFifo sampleQueue { sampleQueueSize };
        mutable juce::AbstractFifo blockQueue { blockQueueSize };
        std::vector<float> queuedSamples;
        std::vector<QueuedBlock> queuedBlocks;

        mutable std::mutex readerLock;
        mutable Analysis analysis; // [readerLock]
    };
} // namespace dsg
