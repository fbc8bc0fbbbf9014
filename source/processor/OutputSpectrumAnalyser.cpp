#include "processor/OutputSpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float lowestBandHz = 20.0f;
        constexpr float highestBandHz = 20000.0f;
        constexpr int highestBin = 510;
        constexpr float floorDb = -96.0f;
        constexpr float rangeLowDb = -90.0f;
        constexpr float rangeHighDb = -18.0f;
        constexpr float fftFallFactor = 0.78f;
        constexpr float blockFallFactor = 0.965f;
        constexpr float levelFallFactor = 0.84f;
        constexpr float activeBandThreshold = 0.012f;
        constexpr float activeLevelThreshold = 0.004f;
    } // namespace

    OutputSpectrumAnalyser::OutputSpectrumAnalyser()
    {
        // Hann window scaled so that its values sum to the FFT size.
        double sum = 0.0;

        for (int i = 0; i < fftSize; ++i)
        {
            window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1));
            sum += window[(size_t) i];
        }

        const auto scale = static_cast<float> (fftSize / sum);

        for (auto& w : window)
            w *= scale;

        reset();
    }

    void OutputSpectrumAnalyser::reset() noexcept
    {
        fifoIndex = 0;
        fifo.fill (0.0f);
        fftData.fill (0.0f);
        bands.fill (0.0f);
        level = 0.0f;
        active = false;
        publish();
    }

    void OutputSpectrumAnalyser::pushBlock (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
    {
        const auto n = buffer.getNumSamples();
        const auto channels = buffer.getNumChannels();

        if (n <= 0)
            return;

        double sumOfSquares = 0.0;
        bool updated = false;

        for (int i = 0; i < n; ++i)
        {
            float mono = 0.0f;

            for (int ch = 0; ch < channels; ++ch)
                mono += buffer.getSample (ch, i);

            mono /= (float) std::max (channels, 1);
            sumOfSquares += (double) mono * mono;
            fifo[(size_t) fifoIndex++] = mono;

            if (fifoIndex == fftSize)
            {
                if (sampleRate > 0.0)
                    computeSpectrumBands (sampleRate);

                fifoIndex = 0;
                updated = true;
            }
        }

        const auto rms = static_cast<float> (std::sqrt (sumOfSquares / n));
        level = std::max (level * levelFallFactor, rms);

        if (! updated)
        {
            for (auto& band : bands)
                band *= blockFallFactor;

            active = largestBand() > activeBandThreshold || level > activeLevelThreshold;
        }

        publish();
    }

    void OutputSpectrumAnalyser::computeSpectrumBands (double sampleRate) noexcept
    {
        fftData.fill (0.0f);

        for (int i = 0; i < fftSize; ++i)
            fftData[(size_t) i] = fifo[(size_t) i] * window[(size_t) i];

        fft.performFrequencyOnlyForwardTransform (fftData.data());

        const auto logLow = std::log10 (lowestBandHz);
        const auto logHigh = std::log10 (highestBandHz);

        for (int k = 0; k < spectrumBandCount; ++k)
        {
            const auto share = std::clamp ((float) k / (float) (spectrumBandCount - 1), 0.0f, 1.0f);
            const auto hz = std::pow (10.0f, logLow + (logHigh - logLow) * share);
            const auto bin = std::clamp ((int) std::lround (hz * fftSize / sampleRate), 1, highestBin);

            auto peak = std::max ({ fftData[(size_t) bin - 1], fftData[(size_t) bin], fftData[(size_t) bin + 1], 0.0f });
            peak *= 1.0f / (float) fftSize;

            const auto db = peak > 0.0f ? std::max (20.0f * std::log10 (peak), floorDb) : floorDb;
            const auto normalised = (std::clamp (db, rangeLowDb, rangeHighDb) - rangeLowDb) / (rangeHighDb - rangeLowDb);
            bands[(size_t) k] = std::max (bands[(size_t) k] * fftFallFactor, normalised);
        }

        // The level of the previous block decides here, as the new one is not measured yet.
        active = largestBand() > activeBandThreshold || level > activeLevelThreshold;
    }

    float OutputSpectrumAnalyser::largestBand() const noexcept
    {
        return *std::max_element (bands.begin(), bands.end());
    }

    void OutputSpectrumAnalyser::publish() noexcept
    {
        for (size_t k = 0; k < bands.size(); ++k)
            publishedBands[k].store (bands[k], std::memory_order_relaxed);

        publishedLevel.store (level, std::memory_order_relaxed);
        publishedActive.store (active, std::memory_order_relaxed);
    }

    SpectrumSnapshot OutputSpectrumAnalyser::getSnapshot() const noexcept
    {
        SpectrumSnapshot snapshot;

        for (size_t k = 0; k < snapshot.bands.size(); ++k)
            snapshot.bands[k] = publishedBands[k].load (std::memory_order_relaxed);

        snapshot.level = publishedLevel.load (std::memory_order_relaxed);
        snapshot.active = publishedActive.load (std::memory_order_relaxed);
        return snapshot;
    }
} // namespace dsg
