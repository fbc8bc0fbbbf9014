/*
 * Reshapes the attack and sustain of drum hits with a gain worked out for each sample from three
 * envelope followers of different speed. For each chunk, process writes the mean level of the
 * channels to gainWork, followChunk turns it into the fast, middle and slow envelopes, and
 * computeGains replaces the levels in gainWork with gains. Those gains then multiply every
 * channel, through a soft limiter if the settings ask for it. Since gainWork holds first levels
 * and then gains, these steps must keep their order. The envelopes live on between blocks, and
 * prepare sets the rate that their coefficients depend on.
 */
#include "processor/strip/TransientStage.h"

#include "processor/FloatBits.h"
#include "processor/strip/StripAvx.h"
#include "processor/strip/StripDsp.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace dsg
{
    namespace
    {
        // The sustain setting that leaves the tail alone; higher values lift it and lower ones cut
        // it.
        constexpr float neutralSustain = 0.25f;

        // The constants of one block; `smooth` picks the gentler set.
        struct ShaperConstants
        {
            // constantsFor fills these fields by position, so their order here must match both of
            // its lists.
            float fastRise, fastFall, midRise, midFall, slowRise, slowFall;
            float limiterDrive, attackBoost, sustainBoost, sustainCut, ceiling, attackCurve, sustainCurve;
        };

        ShaperConstants constantsFor (bool smooth, double sampleRate) noexcept
        {
            // The share of the distance to the level that is left after one sample. 8 ms at 48 kHz
            // is 384 samples, giving exp(-1/384), about 0.9974, so after 8 ms some 37% of a step
            // remains. The shortest time keeps the divisor above zero.
            const auto coef = [sampleRate] (float ms)
            {
                constexpr float shortestMs = 0.1f;
                return std::exp (-1.0f / (std::max (ms, shortestMs) * 0.001f * (float) sampleRate));
            };

            // The gentler set reacts later (a fast rise of 1.8 ms against 0.45 ms), and its attack
            // and sustain factors, curves and limiter drive are all smaller.
            if (smooth)
                return { coef (1.8f), coef (16.0f), coef (12.0f), coef (110.0f), coef (28.0f), coef (240.0f), 0.65f, 1.25f, 1.05f, 0.52f, 0.96f, 0.95f, 0.88f };

            return { coef (0.45f), coef (7.5f), coef (8.0f), coef (82.0f), coef (18.0f), coef (170.0f), 1.0f, 1.95f, 1.55f, 0.74f, 0.93f, 1.28f, 1.12f };
        }

        // Towards a higher level at the rise's pace, towards a lower one at the fall's.
        [[maybe_unused]] void follow (float& envelope, float level, float rise, float fall) noexcept
        {
            // With the envelope at 0.2, a level of 1 and a coefficient of 0.9, the new envelope is
            // -0.8 * 0.9 + 1 = 0.28.
            const auto c = level > envelope ? rise : fall;
            envelope = (envelope - level) * c + level;
        }
    } // namespace

    // Does the costly work (exponentials, a power, a tanh) once per change of settings, so that
    // the sample loops are left with simple arithmetic. It reads no state, so equal settings at an
    // equal rate give an equal shape.
    DrumTransientShape drumTransientShapeFor (const DrumTransientSettings& settings, double sampleRate) noexcept
    {
        const auto a = settings.attack;
        // Maps sustain to -1..1 around the neutral point, with a different slope on each side: 1
        // gives 1, 0.625 gives 0.5, 0.25 gives 0, 0.125 gives -0.5 and 0 gives -1.
        const auto h = settings.sustain >= neutralSustain ? std::clamp ((settings.sustain - neutralSustain) / (1.0f - neutralSustain), 0.0f, 1.0f)
                                                          : -std::clamp ((neutralSustain - settings.sustain) * 4.0f, 0.0f, 1.0f);
        const auto k = constantsFor (settings.smooth, sampleRate);
        const auto lift = std::max (h, 0.0f);
        const auto boost = std::max (settings.gainDb, 0.0f);
        // Attack, lifted sustain and positive gain drive the limiter harder; a sustain cut or a
        // negative gain does not ease it. Attack 1 with neutral sustain and 0 dB in the sharper
        // set gives 1 + 1.15 = 2.15.
        const auto limiterDrive = std::max (k.limiterDrive * a + 1.15f + 0.45f * lift + 0.055f * boost, 1.0f);
        const auto ceiling = std::max (k.ceiling, 0.1f);

        DrumTransientShape shape;
        shape.fastRise = k.fastRise;
        shape.fastFall = k.fastFall;
        shape.midRise = k.midRise;
        shape.midFall = k.midFall;
        shape.slowRise = k.slowRise;
        shape.slowFall = k.slowFall;
        // Offsets part of the level that the boosts add: full attack and full sustain give 1 /
        // 1.26, about 0.79.
        shape.levelNormaliser = 1.0f / (0.16f * a + 1.0f + 0.1f * lift);
        // Lifting and cutting have strengths of their own. In the sharper set h = 1 gives 1.55 and
        // h = -1 gives -0.74; the cut stays below 1, so the sustain term plus one in computeGains
        // stays positive. Neutral sustain gives exactly zero, which process uses to skip the term.
        shape.sustainFactor = h * (h >= 0.0f ? k.sustainBoost : k.sustainCut);
        shape.attackFactor = k.attackBoost * a;
        shape.outputGain = std::pow (10.0f, settings.gainDb / 20.0f);
        shape.sustainCurve = k.sustainCurve;
        shape.attackCurve = k.attackCurve;
        // This pair maps an input at the ceiling to the ceiling. With a drive of 2.15 and a
        // ceiling of 0.93 they are about 2.31 and 0.956: quiet samples rise by about 2.2, and
        // louder ones level off near 0.956.
        shape.limiterIn = limiterDrive / ceiling;
        shape.limiterOut = ceiling / std::max (fastTanh (limiterDrive), 0.001f);
        return shape;
    }

    void TransientStageState::prepare (double newSampleRate) noexcept
    {
        sampleRate = usableStripSampleRate (newSampleRate);
        wideRegisters = processorHasAvx();
        // shapeFor does not compare the rate, so the shape has to be dropped here for the
        // coefficients to follow a new one.
        shapeValid = false;
        reset();
    }

    // Call it after prepare, which puts the flag back to what the processor can do.
    void TransientStageState::setWideRegisters (bool on) noexcept
    {
        wideRegisters = on && processorHasAvx();
    }

    // Starts the followers from silence, so the next hit is not measured against an earlier tail.
    void TransientStageState::reset() noexcept
    {
        fastEnv = midEnv = slowEnv = 0.0f;
    }

    // The reference is to the one cached shape, which a later call with other settings overwrites;
    // process takes a copy.
    const DrumTransientShape& TransientStageState::shapeFor (const DrumTransientSettings& settings) noexcept
    {
        const auto same = shapeValid && sameBits (settings.attack, shapeSettings.attack) && sameBits (settings.sustain, shapeSettings.sustain)
                          && sameBits (settings.gainDb, shapeSettings.gainDb) && settings.smooth == shapeSettings.smooth;

        if (! same)
        {
            cachedShape = drumTransientShapeFor (settings, sampleRate);
            shapeSettings = settings;
            shapeValid = true;
        }

        return cachedShape;
    }

    // The three followers of the mean level in gainWork, sample by sample.
    void TransientStageState::followChunk (int begin, int end, const DrumTransientShape& shape) noexcept
    {
#if JUCE_USE_SSE_INTRINSICS
        // The three side by side in one register, so that one chain of latency serves all. Each
        // lane's coefficient is picked while its distance is worked out: the pick's few cycles
        // overlap the subtraction instead of following the multiply-add.
        const auto rise = _mm_setr_ps (shape.fastRise, shape.midRise, shape.slowRise, 0.0f);
        const auto fall = _mm_setr_ps (shape.fastFall, shape.midFall, shape.slowFall, 0.0f);
        // The fourth lane is padding: its coefficients are zero, so it just takes on the level,
        // and it is never read back.
        auto envelopes = _mm_setr_ps (fastEnv, midEnv, slowEnv, 0.0f);

        for (int i = begin; i < end; ++i)
        {
            const auto level = _mm_set1_ps (gainWork[(size_t) i]);
            const auto rising = _mm_cmpgt_ps (level, envelopes);
            // The compare gives all ones in the lanes where the level is above the envelope. The
            // masks keep the rise there and the fall elsewhere, a choice per lane without a
            // branch.
            const auto coefficient = _mm_or_ps (_mm_and_ps (rising, rise), _mm_andnot_ps (rising, fall));
            envelopes = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (envelopes, level), coefficient), level);
            fastWork[(size_t) i] = _mm_cvtss_f32 (envelopes);
            midWork[(size_t) i] = _mm_cvtss_f32 (_mm_shuffle_ps (envelopes, envelopes, _MM_SHUFFLE (1, 1, 1, 1)));
            // Moves the upper two lanes down, which brings the third, the slow envelope, to where
            // a single float can be taken out.
            slowWork[(size_t) i] = _mm_cvtss_f32 (_mm_movehl_ps (envelopes, envelopes));
        }

        // Reads the last sample of the run, so the run must hold at least one; the loop in process
        // never passes an empty one.
        fastEnv = fastWork[(size_t) end - 1];
        midEnv = midWork[(size_t) end - 1];
        slowEnv = slowWork[(size_t) end - 1];
#else
        // The same recurrence as above, one follower after the other, for builds without SSE.
        auto fast = fastEnv, mid = midEnv, slow = slowEnv;

        for (int i = begin; i < end; ++i)
        {
            const auto m = gainWork[(size_t) i];
            follow (fast, m, shape.fastRise, shape.fastFall);
            follow (mid, m, shape.midRise, shape.midFall);
            follow (slow, m, shape.slowRise, shape.slowFall);
            fastWork[(size_t) i] = fast;
            midWork[(size_t) i] = mid;
            slowWork[(size_t) i] = slow;
        }

        fastEnv = fast;
        midEnv = mid;
        slowEnv = slow;
#endif
    }

#if DSG_HAS_AVX_VERSIONS
    namespace
    {
        // computeGains' work on the 8 N samples from i.
        template <int N, bool Sustain, bool Attack>
        DSG_AVX_INLINE void gainLanes (const float* fasts, const float* mids, const float* slows, float* gains, int i, const DrumTransientShape& shape) noexcept
        {
            using avx::splat;
            // All three envelopes are read from the work arrays and the result goes to gains,
            // whose levels the followers have already used for this run.
            const auto f = avx::load<N> (fasts + i), m = avx::load<N> (mids + i), s = avx::load<N> (slows + i);
            auto sustainTerm = splat<N> (0.0f), attackTerm = splat<N> (0.0f);

            if constexpr (Sustain)
            {
                const auto sustainness = avx::largerLevelThanZero (s - f) / (s + splat<N> (transientEnvelopeFloor));
                sustainTerm = splat<N> (shape.sustainFactor) * avx::fastTanh (splat<N> (shape.sustainCurve) * sustainness);
            }

            if constexpr (Attack)
            {
                const auto attackness = avx::largerLevelThanZero (f - m) / (m + splat<N> (transientEnvelopeFloor));
                attackTerm = splat<N> (shape.attackFactor) * avx::fastTanh (splat<N> (shape.attackCurve) * attackness);
            }

            // The factors are multiplied in the same order as in the one-float loop, because
            // another order could round differently and the samples at the end of a run would no
            // longer match.
            const auto gain = splat<N> (shape.levelNormaliser) * (sustainTerm + splat<N> (1.0f)) * (attackTerm + splat<N> (1.0f)) * splat<N> (shape.outputGain);
            avx::store (gains + i, avx::clampLevel (gain, splat<N> (transientMinGain), splat<N> (transientMaxGain)));
        }

        // computeGains' work on whole eights of samples from begin; where it stopped.
        template <bool Sustain, bool Attack>
        DSG_AVX_TARGET int gainEights (const float* fasts, const float* mids, const float* slows, float* gains, int begin, int end, const DrumTransientShape& shape) noexcept
        {
            // Starts at begin, not at zero, since a run may lie anywhere in the chunk; the index
            // passed on counts from the start of the arrays.
            return avx::overEights (begin, end, [&] (auto registers, int i) DSG_AVX_LAMBDA
                                    { gainLanes<decltype (registers)::value, Sustain, Attack> (fasts, mids, slows, gains, i, shape); });
        }

        // The soft limiter on the 8 N samples of a channel from i.
        template <int N>
        DSG_AVX_INLINE void limitLanes (float* data, const float* gains, int i, float limiterIn, float limiterOut) noexcept
        {
            using avx::splat;
            // Gain times sample first and then the input scale, as in the one-float loop in
            // process.
            avx::store (data + i, avx::fastTanh (avx::load<N> (gains + i) * avx::load<N> (data + i) * splat<N> (limiterIn)) * splat<N> (limiterOut));
        }

        // The soft limiter on whole eights of a channel's samples; where it stopped.
        DSG_AVX_TARGET int limitEights (float* data, const float* gains, int length, float limiterIn, float limiterOut) noexcept
        {
            return avx::overEights (0, length, [&] (auto registers, int i) DSG_AVX_LAMBDA
                                    { limitLanes<decltype (registers)::value> (data, gains, i, limiterIn, limiterOut); });
        }
    } // namespace
#endif

    // The gain of each sample of the chunk from its followers. Terms that are zero skip their tanh: a
    // gain-only setting is a plain multiply.
    template <bool Sustain, bool Attack>
    void TransientStageState::computeGains (int begin, int end, const DrumTransientShape& shape) noexcept
    {
#if DSG_HAS_AVX_VERSIONS
        // Moves begin past the samples already done, so the loop below takes only the rest, or all
        // of them without wide registers.
        if (wideRegisters)
            begin = gainEights<Sustain, Attack> (fastWork.data(), midWork.data(), slowWork.data(), gainWork.data(), begin, end, shape);
#endif

        for (int i = begin; i < end; ++i)
        {
            const auto f = fastWork[(size_t) i], m = midWork[(size_t) i], s = slowWork[(size_t) i];
            auto sustainTerm = 0.0f, attackTerm = 0.0f;

            if constexpr (Sustain)
            {
                // Above zero while the slow envelope stands over the fast one, that is, while a
                // hit dies away. Dividing by the slow envelope makes it a ratio, so soft and loud
                // hits are shaped much alike, and the floor keeps silence from dividing by zero.
                // Leaving the floor aside, s = 0.5 and f = 0.2 give 0.6; in the sharper set at h =
                // 1 the term is 1.55 * tanh(0.672), about 0.91.
                const auto sustainness = largerLevel (s - f, 0.0f) / (s + transientEnvelopeFloor);
                sustainTerm = shape.sustainFactor * fastTanh (shape.sustainCurve * sustainness);
            }

            if constexpr (Attack)
            {
                // Above zero while the fast envelope runs ahead of the middle one, at the onset of
                // a hit. Unlike sustainness it can go well past 1 (f = 0.6 and m = 0.2 give about
                // 2), and the tanh bounds what that adds.
                const auto attackness = largerLevel (f - m, 0.0f) / (m + transientEnvelopeFloor);
                attackTerm = shape.attackFactor * fastTanh (shape.attackCurve * attackness);
            }

            // Overwrites the level of this sample, which followChunk must have read by now. The
            // clamp holds the product of both terms and the output gain within fixed bounds.
            gainWork[(size_t) i] = clampLevel (shape.levelNormaliser * (sustainTerm + 1.0f) * (attackTerm + 1.0f) * shape.outputGain, transientMinGain, transientMaxGain);
        }
    }

    // Works in place. All channels get the same gains, so the balance between them is kept until
    // the limiter, which works on each channel by itself.
    DSG_WIDE_REGISTERS void TransientStageState::process (const juce::dsp::AudioBlock<float>& block, const DrumTransientSettings& stored) noexcept
    {
        auto settings = stored;
        sanitiseDrumTransientSettings (settings);

        const auto channels = block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();

        // Leaving here keeps the envelopes as they were, and a block without channels never
        // reaches the division below.
        if (! isDrumTransientActive (settings) || channels == 0)
            return;

        const auto shape = shapeFor (settings);
        const auto channelShare = 1.0f / (float) channels;

        for (int start = 0; start < numSamples; start += chunkCapacity)
        {
            const auto length = std::min (chunkCapacity, numSamples - start);

            // The mean level, kept in gainWork until the gains replace it.
            std::fill (gainWork.begin(), gainWork.begin() + length, 0.0f);

            for (size_t ch = 0; ch < channels; ++ch)
            {
                const auto* data = block.getChannelPointer (ch) + start;

                // Magnitudes are summed, not samples, so channels of opposite polarity do not
                // cancel: 0.8 and -0.4 give a mean of 0.6.
                for (int i = 0; i < length; ++i)
                    gainWork[(size_t) i] += std::abs (data[i]);
            }

            for (int i = 0; i < length; ++i)
                gainWork[(size_t) i] *= channelShare;

            // The followers and the gains in short runs by turns: the followers' chain of latency
            // leaves the processor idle enough to work out the previous run's gains meanwhile.
            const auto sustain = shape.sustainFactor != 0.0f, attack = shape.attackFactor != 0.0f;

            for (int begin = 0; begin < length; begin += pipelineRun)
            {
                const auto end = std::min (length, begin + pipelineRun);
                // Must come before computeGains for the same run, which puts gains where these
                // levels stand. Later runs still hold their levels, so the two can take turns.
                followChunk (begin, end, shape);

                // Both flags are fixed for the block; choosing the version here keeps the tests
                // out of the sample loop.
                if (sustain && attack)
                    computeGains<true, true> (begin, end, shape);
                else if (sustain)
                    computeGains<true, false> (begin, end, shape);
                else if (attack)
                    computeGains<false, true> (begin, end, shape);
                else
                    computeGains<false, false> (begin, end, shape);
            }

            // Starts once the gains of the whole chunk are ready, as the levels were measured on
            // the unchanged samples of all channels.
            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer (ch) + start;

                if (settings.limit)
                {
                    // Soft limiting towards the ceiling.
                    auto limited = 0;

#if DSG_HAS_AVX_VERSIONS
                    if (wideRegisters)
                        limited = limitEights (data, gainWork.data(), length, shape.limiterIn, shape.limiterOut);
#endif

                    for (int i = limited; i < length; ++i)
                        data[i] = fastTanh (gainWork[(size_t) i] * data[i] * shape.limiterIn) * shape.limiterOut;
                }
                else
                {
                    // Without the limiter nothing holds the result to the ceiling; only the gain
                    // itself is bounded.
                    for (int i = 0; i < length; ++i)
                        data[i] = gainWork[(size_t) i] * data[i];
                }
            }
        }
    }
} // namespace dsg
