/*
 * Widens, narrows, focuses and pans a stereo signal by scaling three bands of its side signal
 * against its mid. For each block, process sanitises a copy of the settings and takes the gains
 * and filter poles from shapeFor, which works them out again only when a setting has changed. It
 * then goes chunk by chunk: the side signal and its two low-passed forms fill the work arrays, and
 * shapeChunk rebuilds left and right from them in place. The two filter memories carry over from
 * chunk to chunk and block to block. The sample rate comes from prepare, which also drops the
 * cached shape.
 */
#include "processor/strip/StereoFieldStage.h"

#include "processor/FloatBits.h"
#include "processor/strip/StripAvx.h"
#include "processor/strip/StripDsp.h"

namespace dsg
{
    // The result depends on nothing but the layer and the rate, which is what lets shapeFor keep
    // it between blocks.
    StereoFieldShape stereoFieldShapeFor (const SoundLayerState& layer, double sampleRate) noexcept
    {
        const auto p = layer.pan;
        const auto wd = layer.width;
        const auto fo = layer.stereoFieldFocus;
        const auto ed = layer.stereoFieldEdge;
        const auto lc = layer.stereoFieldLowCenterProtect;
        const auto air = layer.stereoFieldAirSpread;
        const auto extra = std::max (wd - 1.0f, 0.0f); // widening beyond unchanged

        // More low protection lowers the split: 0 gives 260 Hz, 1 gives 140 Hz.
        const auto lowSplitHz = std::clamp ((1.0f - lc) * 120.0f + 140.0f, 120.0f, 260.0f);
        // With no air, edge or widening the split is 3400 Hz; air 1 at width 2 gives 2400 + 3400 +
        // 1200 = 7000 Hz. Even the lower bound of 2600 Hz lies above the highest low split, so the
        // difference of the two low-passes is a true middle band.
        const auto airSplitHz = std::clamp (2400.0f * air + 3400.0f + 1200.0f * extra + 600.0f * ed, 2600.0f, 9000.0f);

        StereoFieldShape f;
        f.lowPole = onePoleFromFrequency (lowSplitHz, sampleRate);
        f.airPole = onePoleFromFrequency (airSplitHz, sampleRate);
        f.monoSafe = layer.stereoFieldMonoSafe;

        // Focus trades side for mid: at width 1 the side's base gain runs from 1.14 at focus 0
        // through 1.0 at 0.5 to 0.86 at 1, while midGain below rises from 0.88 to 1.16.
        const auto base = (1.14f - 0.28f * fo) * wd;
        f.midSideGain = std::max ((0.12f * ed + 1.0f) * base, 0.0f);
        f.airSideGain = std::max (((0.45f * extra + 0.35f) * air + 1.0f) * base * (0.55f * ed + 1.0f), 0.0f);
        // Low protection acts only on widening beyond 1. At width 2, focus 0.5 and full protection
        // the lows get 0.15 * 2 = 0.3. Past an extra width of about 1.18 the factor would turn
        // negative and flip the lows' polarity, so it stops at zero.
        f.lowSideGain = std::max ((1.0f - 0.85f * extra * lc) * base, 0.0f);

        if (f.monoSafe)
        {
            f.midSideGain = std::min (f.midSideGain, 1.35f);
            f.airSideGain = std::min (f.airSideGain, 1.55f);
            f.lowSideGain = std::min (f.lowSideGain, 1.1f);
        }

        f.midGain = 0.88f + 0.28f * fo;
        // Takes back some of the level that widening, strong focus and edge add: width 2 alone
        // gives 1 / 1.12, about 0.89.
        const auto normaliser = 1.0f / (0.12f * extra + 1.0f + 0.1f * std::max (fo - 0.5f, 0.0f) + 0.06f * ed);
        // Pan -1..1 becomes an angle of 0..pi/2, so the squares of cosine and sine sum to one.
        // Centre gives both sides 0.707, and -1 gives everything to the left.
        const auto angle = (p + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        f.leftGain = std::cos (angle) * normaliser;
        f.rightGain = std::sin (angle) * normaliser;

        f.edge = ed > 0.001f;
        // At edge 1 the drive is 2.15 and the divisor 1.30: quiet air rises by about 1.65 while
        // its peaks level off near 0.77.
        f.edgeDrive = 1.15f * ed + 1.0f;
        f.edgeDivisor = 0.38f * ed + 0.92f;
        f.safeScale = std::max (0.35f * extra + 0.95f + 0.2f * ed, 0.25f);
        f.safeRatio = 0.15f * air + 0.35f * extra + 1.15f;
        return f;
    }

    void StereoFieldState::prepare (double newSampleRate) noexcept
    {
        sampleRate = usableStripSampleRate (newSampleRate);
        wideRegisters = processorHasAvx();
        // The rate is not among the settings shapeFor compares, so without this a shape made for
        // the old rate would stay in use.
        shapeValid = false;
        reset();
    }

    // prepare sets this flag again, so a choice made here lasts until the next prepare.
    void StereoFieldState::setWideRegisters (bool on) noexcept
    {
        wideRegisters = on && processorHasAvx();
    }

    // Clears the filter memories only; the cached shape holds no audio and stays valid.
    void StereoFieldState::reset() noexcept
    {
        lowSide = airSide = 0.0f;
    }

    const StereoFieldShape& StereoFieldState::shapeFor (const SoundLayerState& layer) noexcept
    {
        // The order must match shapeSettings, which is compared entry by entry.
        const std::array<float, 6> settings { layer.pan, layer.width, layer.stereoFieldFocus, layer.stereoFieldEdge, layer.stereoFieldLowCenterProtect, layer.stereoFieldAirSpread };

        auto same = shapeValid && layer.stereoFieldMonoSafe == shapeMonoSafe;

        for (size_t i = 0; i < settings.size(); ++i)
            same = same && sameBits (settings[i], shapeSettings[i]);

        if (! same)
        {
            cachedShape = stereoFieldShapeFor (layer, sampleRate);
            shapeSettings = settings;
            shapeMonoSafe = layer.stereoFieldMonoSafe;
            shapeValid = true;
        }

        return cachedShape;
    }

#if DSG_HAS_AVX_VERSIONS
    namespace
    {
        // shapeChunk's work on the 8 N samples from i.
        template <int N, bool Edge, bool MonoSafe>
        DSG_AVX_INLINE void shapeLanes (float* l, float* r, const float* sides, const float* lows, const float* airs, int i, const StereoFieldShape& f) noexcept
        {
            using avx::splat;
            const auto side = avx::load<N> (sides + i);
            const auto low = avx::load<N> (lows + i);
            const auto air = avx::load<N> (airs + i);
            const auto mid = (avx::load<N> (l + i) + avx::load<N> (r + i)) * splat<N> (0.5f);

            // The operations and their order mirror the one-float loop in shapeChunk; a change to
            // one must be made in both to keep the bits equal.
            auto airBand = (side - air) * splat<N> (f.airSideGain);

            if constexpr (Edge)
                airBand = avx::fastTanh (splat<N> (f.edgeDrive) * airBand) / splat<N> (f.edgeDivisor);

            auto newSide = (air - low) * splat<N> (f.midSideGain) + low * splat<N> (f.lowSideGain) + airBand;
            const auto newMid = mid * splat<N> (f.midGain);

            if constexpr (MonoSafe)
            {
                newSide = avx::fastTanh (newSide / splat<N> (f.safeScale)) * splat<N> (f.safeScale);
                newSide = avx::clampMagnitude (newSide, avx::magnitude (newMid) * splat<N> (f.safeRatio) + splat<N> (0.05f));
            }

            avx::store (l + i, (newMid + newSide) * splat<N> (f.leftGain));
            avx::store (r + i, (newMid - newSide) * splat<N> (f.rightGain));
        }

        // shapeChunk's work on whole eights of samples; where it stopped.
        template <bool Edge, bool MonoSafe>
        DSG_AVX_TARGET int shapeEights (float* l, float* r, const float* sides, const float* lows, const float* airs, int length, const StereoFieldShape& f) noexcept
        {
            // A length of 100 is done as six steps of sixteen and stops at 96, leaving four
            // samples to the caller. The register count arrives as a type, so shapeLanes gets it
            // at compile time.
            return avx::overEights (0, length, [&] (auto registers, int i) DSG_AVX_LAMBDA
                                    { shapeLanes<decltype (registers)::value, Edge, MonoSafe> (l, r, sides, lows, airs, i, f); });
        }
    } // namespace
#endif

    // The mid and side of a chunk rebuilt from the side's bands, panned back into left and right.
    template <bool Edge, bool MonoSafe>
    void StereoFieldState::shapeChunk (float* l, float* r, int length, const StereoFieldShape& f) noexcept
    {
        auto begin = 0;

#if DSG_HAS_AVX_VERSIONS
        if (wideRegisters)
            begin = shapeEights<Edge, MonoSafe> (l, r, sideWork.data(), lowWork.data(), airWork.data(), length, f);
#endif

        for (int i = begin; i < length; ++i)
        {
            const auto side = sideWork[(size_t) i];
            const auto low = lowWork[(size_t) i];
            const auto air = airWork[(size_t) i];
            const auto mid = (l[i] + r[i]) * 0.5f;

            auto airBand = (side - air) * f.airSideGain;

            if constexpr (Edge)
                airBand = fastTanh (f.edgeDrive * airBand) / f.edgeDivisor;

            // With all three gains at 1 and no edge, the bands add up to the side signal again.
            auto newSide = (air - low) * f.midSideGain + low * f.lowSideGain + airBand;
            const auto newMid = mid * f.midGain;

            if constexpr (MonoSafe)
            {
                // The side may never outgrow the mid by much, so the sum to mono keeps its body.
                newSide = fastTanh (newSide / f.safeScale) * f.safeScale;
                // With a mid of 0.2 and a ratio of 1.15 the side stays within 0.28. The 0.05
                // leaves a little side where the mid is silent and keeps the limit above zero.
                newSide = clampMagnitude (newSide, std::abs (newMid) * f.safeRatio + 0.05f);
            }

            l[i] = (newMid + newSide) * f.leftGain;
            r[i] = (newMid - newSide) * f.rightGain;
        }
    }

    void StereoFieldState::process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& stored) noexcept
    {
        auto layer = stored;
        sanitiseStereoField (layer);

        if (block.getNumChannels() < 2 || ! isStereoFieldActive (layer))
            return;

        const auto f = shapeFor (layer);
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        const auto numSamples = (int) block.getNumSamples();

        // The work arrays hold one chunk, so 600 samples run as 256, 256 and 88.
        for (int start = 0; start < numSamples; start += chunkCapacity)
        {
            const auto length = std::min (chunkCapacity, numSamples - start);
            auto* l = left + start;
            auto* r = right + start;

            for (int i = 0; i < length; ++i)
                sideWork[(size_t) i] = (l[i] - r[i]) * 0.5f;

            // The two one-pole low-passes of the side signal, sample by sample. Locals, so that the
            // stores to the work arrays leave them in registers.
            auto low = lowSide, air = airSide;

            for (int i = 0; i < length; ++i)
            {
                const auto side = sideWork[(size_t) i];
                // Both filters take the side signal itself, not each other's output. A pole of
                // 0.98 moves the memory 2% of the way to each new sample, and a steady input
                // passes at full level.
                low = f.lowPole * low + (1.0f - f.lowPole) * side;
                air = f.airPole * air + (1.0f - f.airPole) * side;
                lowWork[(size_t) i] = low;
                airWork[(size_t) i] = air;
            }

            // Stored back so that the next chunk goes on from here without a step.
            lowSide = low;
            airSide = air;

            // The flags hold for the whole block, so they are tested here once per chunk and not
            // in the sample loops.
            if (f.edge && f.monoSafe)
                shapeChunk<true, true> (l, r, length, f);
            else if (f.edge)
                shapeChunk<true, false> (l, r, length, f);
            else if (f.monoSafe)
                shapeChunk<false, true> (l, r, length, f);
            else
                shapeChunk<false, false> (l, r, length, f);
        }
    }
} // namespace dsg
