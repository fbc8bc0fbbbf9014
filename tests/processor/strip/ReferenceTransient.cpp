/*
 * Shapes the attack and sustain of a block one sample at a time. The mean absolute level of the
 * channels drives three envelope followers, and the gaps between them set one gain, which every
 * channel of that sample is multiplied by. The envelopes carry over from one block to the next
 * until reset, and prepare must set the rate before process derives its coefficients from it.
 */
#include "ReferenceStripStages.h"

#include "processor/strip/StripDsp.h"

namespace dsg::test::reference
{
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

        // Leaves block and envelopes untouched; it also keeps the mean below from dividing by zero
        // channels.
        if (! isDrumTransientActive (settings) || channels == 0)
            return;

        const auto k = drumTransientShapeFor (settings, sampleRate);
        // The coefficient is the share of the old distance that remains: from 0 towards a level of
        // 1, 0.9 moves the envelope to 0.1.
        const auto follow = [] (float& envelope, float level, float rise, float fall)
        {
            const auto c = level > envelope ? rise : fall;
            envelope = (envelope - level) * c + level;
        };

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            auto m = 0.0f;

            for (size_t ch = 0; ch < channels; ++ch)
                m += std::abs (block.getSample ((int) ch, (int) i));

            m *= 1.0f / (float) channels;
            follow (fastEnv, m, k.fastRise, k.fastFall);
            follow (midEnv, m, k.midRise, k.midFall);
            follow (slowEnv, m, k.slowRise, k.slowFall);

            // In silence both envelopes are zero, and the floor keeps the division from being zero
            // by zero.
            const auto attackness = std::max (fastEnv - midEnv, 0.0f) / (midEnv + transientEnvelopeFloor);
            const auto sustainness = std::max (slowEnv - fastEnv, 0.0f) / (slowEnv + transientEnvelopeFloor);
            const auto sustainTerm = k.sustainFactor != 0.0f ? k.sustainFactor * fastTanh (k.sustainCurve * sustainness) : 0.0f;
            const auto attackTerm = k.attackFactor != 0.0f ? k.attackFactor * fastTanh (k.attackCurve * attackness) : 0.0f;
            const auto gain = std::clamp (k.levelNormaliser * (sustainTerm + 1.0f) * (attackTerm + 1.0f) * k.outputGain, transientMinGain, transientMaxGain);

            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto y = gain * block.getSample ((int) ch, (int) i);

                if (settings.limit)
                    y = fastTanh (y * k.limiterIn) * k.limiterOut;

                block.setSample ((int) ch, (int) i, y);
            }
        }
    }
} // namespace dsg::test::reference
