#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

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

    // Measures the finished output, block by block, on the audio thread. One FFT of 1024 fresh mono
    // samples per 1024 samples; the bands jump up to a new peak and fall back slowly. The result is
    // published through atomics, so getSnapshot may run on any thread while a block is analysed (a
    // snapshot may then mix two consecutive updates).
    class OutputSpectrumAnalyser
    {
    public:
        static constexpr int fftOrder = 10;
        static constexpr int fftSize = 1 << fftOrder;

        OutputSpectrumAnalyser();

        // Empties the FIFO and zeroes bands, level and flag. [audio thread or while no block runs]
        void reset() noexcept;

        // Feeds one finished block; no FFT runs while the sample rate is not above 0. [audio thread]
        void pushBlock (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

        SpectrumSnapshot getSnapshot() const noexcept; // any thread

    private:
        void computeSpectrumBands (double sampleRate) noexcept;
        void publish() noexcept;
        float largestBand() const noexcept;

        // [audio thread]
        juce::dsp::FFT fft { fftOrder };
        std::array<float, fftSize> window {};
        std::array<float, fftSize> fifo {};
        std::array<float, fftSize * 2> fftData {};
        int fifoIndex = 0;
        std::array<float, spectrumBandCount> bands {};
        float level = 0.0f;
        bool active = false;

        // any thread
        std::array<std::atomic<float>, spectrumBandCount> publishedBands {};
        std::atomic<float> publishedLevel { 0.0f };
        std::atomic<bool> publishedActive { false };
    };
} // namespace dsg
