/*
 * Measures the level and a log-spaced band spectrum of audio outside the call that delivers it.
 * pushBlock mixes a block to mono and queues its samples and a record of length and rate, taking
 * no lock. getSnapshot drains the queued blocks under readerLock through one shared Analysis and
 * copies the result. Snapshots therefore drive the work: bands and level move only when blocks are
 * drained, and once a queue is full, new blocks are dropped until a reader makes room.
 */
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
        : queuedSamples ((size_t) sampleQueueSize)
        , queuedBlocks ((size_t) blockQueueSize)
    {
    }

    // readerLock keeps getSnapshot out, but pushBlock takes no lock, so the caller must not push
    // during a reset. sumOfSquares and updated are left alone because finishBlock clears them
    // after each block.
    void OutputSpectrumAnalyser::reset() noexcept
    {
        const std::lock_guard<std::mutex> lock (readerLock);
        sampleQueue.reset();
        blockQueue.reset();

        auto& a = analysis;
        a.fifoIndex = 0;
        a.fifo.fill (0.0f);
        a.fftData.fill (0.0f);
        a.bands.fill (0.0f);
        a.level = 0.0f;
        a.active = false;
    }

    void OutputSpectrumAnalyser::pushBlock (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
    {
        const auto n = buffer.getNumSamples();
        const auto channels = buffer.getNumChannels();

        // A block that does not fit whole is left out: the reader analyses only whole blocks.
        if (n <= 0 || sampleQueue.getFreeSpace() < n || blockQueue.getFreeSpace() < 1)
            return;

        // Channels are averaged, so 0.5 and -0.5 give 0; the minimum of 1 avoids dividing by zero
        // for a buffer without channels.
        const auto divisor = (float) std::max (channels, 1);

        const auto copyMono = [&] (int start, int count, int from)
        {
            auto* out = queuedSamples.data() + start;

            for (int i = 0; i < count; ++i)
            {
                auto mono = 0.0f;

                for (int ch = 0; ch < channels; ++ch)
                    mono += buffer.getSample (ch, from + i);

                out[i] = mono / divisor;
            }
        };

        {
            // The samples become visible to the reader when scope is destroyed, so these braces
            // must close before the record is written. The second range is non-empty only when the
            // write wraps round the queue's end.
            const auto scope = sampleQueue.write (n);
            copyMono (scope.startIndex1, scope.blockSize1, 0);
            copyMono (scope.startIndex2, scope.blockSize2, scope.blockSize1);
        }

        // The block's record follows its samples, so a reader that sees the record finds them all.
        blockQueue.write (1).forEach ([&] (int index)
                                      { queuedBlocks[(size_t) index] = { n, sampleRate }; });
    }

    SpectrumSnapshot OutputSpectrumAnalyser::getSnapshot() const noexcept
    {
        const std::lock_guard<std::mutex> lock (readerLock);
        drain();

        SpectrumSnapshot snapshot;
        snapshot.bands = analysis.bands;
        snapshot.level = analysis.level;
        snapshot.active = analysis.active;
        return snapshot;
    }

    void OutputSpectrumAnalyser::drain() const noexcept
    {
        // The count is taken once, so blocks pushed during the loop may wait for the next snapshot
        // instead of prolonging this one.
        for (auto blocks = blockQueue.getNumReady(); blocks > 0; --blocks)
        {
            QueuedBlock block;
            blockQueue.read (1).forEach ([&] (int index)
                                         { block = queuedBlocks[(size_t) index]; });

            // scope lives until the block is finished, which keeps the writer from reusing these
            // slots while they are read.
            const auto scope = sampleQueue.read (block.numSamples);
            analysis.analyseQueued (queuedSamples.data() + scope.startIndex1, scope.blockSize1, block.sampleRate);
            analysis.analyseQueued (queuedSamples.data() + scope.startIndex2, scope.blockSize2, block.sampleRate);
            analysis.finishBlock (block.numSamples);
        }
    }

    //==============================================================================
    OutputSpectrumAnalyser::Analysis::Analysis()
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
    }

    void OutputSpectrumAnalyser::Analysis::analyseQueued (const float* samples, int numSamples, double sampleRate) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto mono = samples[i];
            sumOfSquares += (double) mono * mono;
            // fifoIndex carries over between blocks, so one spectrum may span several short
            // blocks.
            fifo[(size_t) fifoIndex++] = mono;

            if (fifoIndex == fftSize)
            {
                // Without a positive rate no bin can be worked out; the fifo still restarts, or
                // the next sample would land past its end.
                if (sampleRate > 0.0)
                    computeSpectrumBands (sampleRate);

                fifoIndex = 0;
                updated = true;
            }
        }
    }

    void OutputSpectrumAnalyser::Analysis::finishBlock (int numSamples) noexcept
    {
        // numSamples is above zero because pushBlock queues no empty block. The level rises at
        // once and falls gradually: 0.5 followed by a silent block gives 0.42.
        const auto rms = static_cast<float> (std::sqrt (sumOfSquares / numSamples));
        level = std::max (level * levelFallFactor, rms);

        // Only blocks that did not fill the fifo fade the bands here, as computeSpectrumBands
        // applies its own fall.
        if (! updated)
        {
            for (auto& band : bands)
                band *= blockFallFactor;

            active = largestBand() > activeBandThreshold || level > activeLevelThreshold;
        }

        sumOfSquares = 0.0;
        updated = false;
    }

    void OutputSpectrumAnalyser::Analysis::computeSpectrumBands (double sampleRate) noexcept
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
            // Bands are evenly spaced in log frequency: share 0 gives 20 Hz, 0.5 about 632 Hz and
            // 1 gives 20000 Hz.
            const auto hz = std::pow (10.0f, logLow + (logHigh - logLow) * share);
            const auto bin = std::clamp ((int) std::lround (hz * fftSize / sampleRate), 1, highestBin);

            // With bin held to 1..510, the neighbours read stay within 0..511.
            auto peak = std::max ({ fftData[(size_t) bin - 1], fftData[(size_t) bin], fftData[(size_t) bin + 1], 0.0f });
            peak *= 1.0f / (float) fftSize;

            const auto db = peak > 0.0f ? std::max (20.0f * std::log10 (peak), floorDb) : floorDb;
            // For example, -54 dB maps to (-54 + 90) / 72 = 0.5; silence takes the floor of -96
            // dB, is clamped to -90 and gives 0.
            const auto normalised = (std::clamp (db, rangeLowDb, rangeHighDb) - rangeLowDb) / (rangeHighDb - rangeLowDb);
            // A louder band shows at once, while a band of 1 followed by silence drops to 0.78
            // with the next spectrum.
            bands[(size_t) k] = std::max (bands[(size_t) k] * fftFallFactor, normalised);
        }

        // The level of the previous block decides here, as the new one is not measured yet.
        active = largestBand() > activeBandThreshold || level > activeLevelThreshold;
    }

    float OutputSpectrumAnalyser::Analysis::largestBand() const noexcept
    {
        return *std::max_element (bands.begin(), bands.end());
    }
} // namespace dsg
