#include "processor/strip/CompressorStage.h"

#include "processor/strip/StripDsp.h"

namespace dsg
{
    namespace
    {
        constexpr float silentLevel = 1.0e-6f; // below this a sample carries no transient and no reduction
        constexpr float reductionFloor = 1.5848932e-5f; // -96 dB: levels are measured no lower
        constexpr float makeupSmoothingSeconds = 0.045f;

        // The coefficient of a level follower with that time constant.
        float onePole (float timeMs, double sampleRate) noexcept
        {
            constexpr double shortestSeconds = 0.0005;
            return (float) std::exp (-1.0 / (std::max ((double) timeMs / 1000.0, shortestSeconds) * sampleRate));
        }
    } // namespace

    CompressorTiming compressorTimingFor (const CompressorSettings& settings) noexcept
    {
        constexpr float minAttackMs = 1.0f, maxAttackMs = 80.0f;
        constexpr float minReleaseMs = 20.0f, maxReleaseMs = 400.0f;
        constexpr float softeningEndsAtMs = 12.0f; // attacks this slow or slower soften nothing
        constexpr float softeningRangeMs = 10.0f;

        const auto punch = settings.character != 0;
        CompressorTiming timing;

        timing.attackMs = punch ? std::clamp (std::max (settings.attackMs * 1.22f, 4.5f), minAttackMs, maxAttackMs)
                                : std::clamp (settings.attackMs * 0.82f, minAttackMs, maxAttackMs);
        timing.releaseMs = std::clamp (punch ? settings.releaseMs * 0.84f : settings.releaseMs * 1.12f + 12.0f, minReleaseMs, maxReleaseMs);
        timing.fastDetectorMs = settings.character == 1 ? 1.6f : 2.4f;
        timing.slowDetectorMs = settings.character == 1 ? 18.0f : 26.0f;
        timing.softeningDepth = (settings.character == 1 ? 0.24f : 0.11f) * std::clamp ((softeningEndsAtMs - timing.attackMs) / softeningRangeMs, 0.0f, 1.0f);
        return timing;
    }

    //==============================================================================
    DriveShaper::DriveShaper (float amount, int saturationMode, int character) noexcept
        : hard (saturationMode != 0)
    {
        constexpr float maxWeight = 1.25f;
        constexpr float smallestNormaliser = 0.001f;
        const auto w = std::clamp (amount * (character != 0 ? 1.08f : 0.94f), 0.0f, maxWeight);

        if (hard)
        {
            drive = 1.08f * (6.6f * w + 1.0f);
            normaliser = 1.0f / std::max (fastTanh (drive), smallestNormaliser);
            cleanDrive = 0.32f * w + 1.0f;
        }
        else
        {
            drive = 4.8f * w + 1.0f;
            normaliser = 1.0f / std::max (fastTanh (drive), smallestNormaliser);
            cleanDrive = 1.0f;
        }
    }

    float DriveShaper::operator() (float x) const noexcept
    {
        if (! hard)
            return fastTanh (drive * x) * normaliser;

        // 72 % shaped, 28 % nearly clean, with a touch of even-order asymmetry.
        constexpr float ceiling = 1.25f;
        const auto y = std::abs (x) * x * 0.18f + x;
        const auto shaped = fastTanh (drive * y) * normaliser * 0.72f;
        const auto clean = std::clamp (cleanDrive * y, -ceiling, ceiling) * 0.28f;
        return std::clamp (shaped + clean, -ceiling, ceiling);
    }

    float driveShaper (float x, float amount, int saturationMode, int character) noexcept
    {
        return DriveShaper (amount, saturationMode, character) (x);
    }

    //==============================================================================
    void CompressorStageState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = usableStripSampleRate (spec.sampleRate);
        preparedChannels = std::max<size_t> (spec.numChannels, 1);
        const auto blockSize = spec.maximumBlockSize > 0 ? (int) spec.maximumBlockSize : fallbackStripBlockSize;

        core.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) preparedChannels });
        coreThresholdDb = 0.0f;
        coreRatio = 1.0f;
        coreAttackMs = 1.0f;
        coreReleaseMs = 100.0f;
        core.setThreshold (coreThresholdDb);
        core.setRatio (coreRatio);
        core.setAttack (coreAttackMs);
        core.setRelease (coreReleaseMs);

        dryBuffer.setSize ((int) preparedChannels, blockSize);
        reset();
    }

    void CompressorStageState::reset() noexcept
    {
        core.reset();
        dryBuffer.clear();
        fastEnvelope = 0.0f;
        slowEnvelope = 0.0f;
        makeupDb = 0.0f;
    }

    void CompressorStageState::configureCore (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
    {
        if (thresholdDb != coreThresholdDb)
            core.setThreshold (coreThresholdDb = thresholdDb);

        if (ratio != coreRatio)
            core.setRatio (coreRatio = ratio);

        if (attackMs != coreAttackMs)
            core.setAttack (coreAttackMs = attackMs);

        if (releaseMs != coreReleaseMs)
            core.setRelease (coreReleaseMs = releaseMs);
    }

    // Softens transients, compresses, and returns the block's largest gain reduction in dB.
    float CompressorStageState::compressBlock (const juce::dsp::AudioBlock<float>& block, const CompressorTiming& timing) noexcept
    {
        const auto channels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();
        const auto cf = onePole (timing.fastDetectorMs, sampleRate);
        const auto cs = onePole (timing.slowDetectorMs, sampleRate);
        const auto depth = timing.softeningDepth;
        const auto channelShare = 1.0f / (float) channels;
        auto largestReduction = 1.0f; // as a level ratio; 20 log10 of it once at the end

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto m = 0.0f;

            for (size_t ch = 0; ch < channels; ++ch)
                m += std::abs (block.getSample ((int) ch, (int) i));

            m *= channelShare;
            fastEnvelope = (fastEnvelope - m) * cf + m;
            slowEnvelope = (slowEnvelope - m) * cs + m;
            const auto transientness = m > silentLevel ? std::clamp (std::max (fastEnvelope - slowEnvelope, 0.0f) / (m + 0.001f), 0.0f, 1.0f) : 0.0f;
            const auto softening = 1.0f - depth * transientness;

            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer (ch);
                const auto u = softening * data[i];
                const auto y = core.processSample ((int) ch, u);
                data[i] = y;

                const auto inLevel = std::abs (u);
                const auto outLevel = std::abs (y);

                if (inLevel > silentLevel && outLevel < inLevel)
                    largestReduction = std::max (largestReduction, std::max (inLevel, reductionFloor) / std::max (outLevel, reductionFloor));
            }
        }

        return 20.0f * std::log10 (largestReduction);
    }

    void CompressorStageState::process (const juce::dsp::AudioBlock<float>& fullBlock, const CompressorSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseCompressorSettings (settings);

        if (! settings.enabled)
        {
            makeupDb = 0.0f;
            return;
        }

        const auto block = fullBlock.getSubsetChannelBlock (0, std::min (fullBlock.getNumChannels(), preparedChannels));
        const auto channels = (int) block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        if (channels == 0 || numSamples == 0)
            return;

        if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != numSamples)
            dryBuffer.setSize (channels, numSamples, false, false, true);

        block.copyTo (dryBuffer);

        const auto inputGain = stripDecibelsToGain (settings.inputTrimDb);

        if (inputGain != 1.0f)
            block.multiplyBy (inputGain);

        const auto timing = compressorTimingFor (settings);
        configureCore (settings.thresholdDb, settings.ratio, timing.attackMs, timing.releaseMs);
        const auto reductionDb = compressBlock (block, timing);

        // Heavier compression drives the saturation a little harder.
        constexpr float reductionForFullPush = 18.0f;
        constexpr float maxPush = 0.3f;
        const auto amount = std::clamp ((1.0f + std::clamp (reductionDb / reductionForFullPush, 0.0f, maxPush)) * settings.saturation, 0.0f, 1.0f);

        if (amount > 0.001f)
        {
            const DriveShaper shaper (amount, settings.saturationMode, settings.character);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer ((size_t) ch);

                for (int i = 0; i < numSamples; ++i)
                    data[i] = shaper (data[i]);
            }
        }

        auto outputDb = settings.outputTrimDb;

        if (settings.autoMakeup)
        {
            constexpr float maxMakeupDb = 9.0f;
            const auto target = std::clamp (std::max (settings.inputTrimDb, 0.0f) * 0.18f + (settings.character != 0 ? 0.46f : 0.62f) * reductionDb + settings.saturation * 1.4f, 0.0f, maxMakeupDb);

            // One step of the per-sample smoother per block: the make-up gain settles slowly.
            const auto c = (float) std::exp (-1.0 / (sampleRate * makeupSmoothingSeconds));
            makeupDb = c * (makeupDb - target) + target;
            outputDb = makeupDb;
        }
        else
        {
            makeupDb = 0.0f;
        }

        const auto outputGain = stripDecibelsToGain (outputDb);

        if (outputGain != 1.0f)
            block.multiplyBy (outputGain);

        const auto wet = std::clamp (settings.mix, 0.0f, 1.0f);

        if (1.0f - wet > 0.0f)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer ((size_t) ch);
                const auto* dry = dryBuffer.getReadPointer (ch);

                for (int i = 0; i < numSamples; ++i)
                    data[i] = (1.0f - wet) * dry[i] + wet * data[i];
            }
        }
    }
} // namespace dsg
