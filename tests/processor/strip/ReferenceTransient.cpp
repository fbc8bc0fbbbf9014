#include "ReferenceStripStages.h"

#include "processor/strip/StripDsp.h"

namespace dsg::test::reference
{
    namespace
    {
        constexpr float neutralSustain = 0.25f;
        constexpr float minGain = 0.32f;
        constexpr float maxGain = 4.0f;
        constexpr float envelopeFloor = 0.03f; // keeps the attack and sustain ratios finite in silence

        // The constants of one block; `smooth` picks the gentler set.
        struct ShaperConstants
        {
            float fastRise, fastFall, midRise, midFall, slowRise, slowFall;
            float limiterDrive, attackBoost, sustainBoost, sustainCut, ceiling, attackCurve, sustainCurve;
        };

        ShaperConstants constantsFor (bool smooth, double sampleRate) noexcept
        {
            const auto coef = [sampleRate] (float ms)
            {
                constexpr float shortestMs = 0.1f;
                return std::exp (-1.0f / (std::max (ms, shortestMs) * 0.001f * (float) sampleRate));
            };

            if (smooth)
                return { coef (1.8f), coef (16.0f), coef (12.0f), coef (110.0f), coef (28.0f), coef (240.0f), 0.65f, 1.25f, 1.05f, 0.52f, 0.96f, 0.95f, 0.88f };

            return { coef (0.45f), coef (7.5f), coef (8.0f), coef (82.0f), coef (18.0f), coef (170.0f), 1.0f, 1.95f, 1.55f, 0.74f, 0.93f, 1.28f, 1.12f };
        }

        void follow (float& envelope, float level, float rise, float fall) noexcept
        {
            const auto c = level > envelope ? rise : fall;
            envelope = (envelope - level) * c + level;
        }
    } // namespace

    void Transient::prepare (double newSampleRate) noexcept
    {
        sampleRate = usableStripSampleRate (newSampleRate);
        reset();
    }

    void Transient::reset() noexcept
    {
        fastEnv = midEnv = slowEnv = 0.0f;
    }

    void Transient::process (const juce::dsp::AudioBlock<float>& block, const DrumTransientSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseDrumTransientSettings (settings);

        const auto channels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();

        if (! isDrumTransientActive (settings) || channels == 0)
            return;

        const auto a = settings.attack;
        const auto h = settings.sustain >= neutralSustain ? std::clamp ((settings.sustain - neutralSustain) / (1.0f - neutralSustain), 0.0f, 1.0f)
                                                          : -std::clamp ((neutralSustain - settings.sustain) * 4.0f, 0.0f, 1.0f);
        const auto outputGain = std::pow (10.0f, settings.gainDb / 20.0f);
        const auto k = constantsFor (settings.smooth, sampleRate);

        const auto lift = std::max (h, 0.0f);
        const auto boost = std::max (settings.gainDb, 0.0f);
        const auto limiterDrive = std::max (k.limiterDrive * a + 1.15f + 0.45f * lift + 0.055f * boost, 1.0f);
        const auto ceiling = std::max (k.ceiling, 0.1f);
        const auto limiterIn = limiterDrive / ceiling;
        const auto limiterOut = ceiling / std::max (fastTanh (limiterDrive), 0.001f);
        const auto levelNormaliser = 1.0f / (0.16f * a + 1.0f + 0.1f * lift);
        const auto sustainFactor = h * (h >= 0.0f ? k.sustainBoost : k.sustainCut);
        const auto attackFactor = k.attackBoost * a;
        const auto channelShare = 1.0f / (float) channels;

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto m = 0.0f;

            for (size_t ch = 0; ch < channels; ++ch)
                m += std::abs (block.getSample ((int) ch, (int) i));

            m *= channelShare;
            follow (fastEnv, m, k.fastRise, k.fastFall);
            follow (midEnv, m, k.midRise, k.midFall);
            follow (slowEnv, m, k.slowRise, k.slowFall);

            const auto attackness = std::max (fastEnv - midEnv, 0.0f) / (midEnv + envelopeFloor);
            const auto sustainness = std::max (slowEnv - fastEnv, 0.0f) / (slowEnv + envelopeFloor);

            // Terms that are zero skip their tanh: a gain-only setting is a plain multiply.
            const auto sustainTerm = sustainFactor != 0.0f ? sustainFactor * fastTanh (k.sustainCurve * sustainness) : 0.0f;
            const auto attackTerm = attackFactor != 0.0f ? attackFactor * fastTanh (k.attackCurve * attackness) : 0.0f;
            const auto gain = std::clamp (levelNormaliser * (sustainTerm + 1.0f) * (attackTerm + 1.0f) * outputGain, minGain, maxGain);

            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer (ch);
                auto y = gain * data[i];

                // Soft limiting towards the ceiling.
                if (settings.limit)
                    y = fastTanh (y * limiterIn) * limiterOut;

                data[i] = y;
            }
        }
    }
} // namespace dsg::test::reference
