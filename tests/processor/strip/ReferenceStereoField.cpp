#include "ReferenceStripStages.h"

#include "processor/strip/StripDsp.h"

namespace dsg::test::reference
{
    void StereoField::prepare (double newSampleRate) noexcept
    {
        sampleRate = usableStripSampleRate (newSampleRate);
        reset();
    }

    void StereoField::reset() noexcept
    {
        lowSide = airSide = 0.0f;
    }

    void StereoField::process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& stored) noexcept
    {
        auto layer = stored;
        sanitiseStereoField (layer);

        if (block.getNumChannels() < 2 || ! isStereoFieldActive (layer))
            return;

        const auto p = layer.pan;
        const auto wd = layer.width;
        const auto fo = layer.stereoFieldFocus;
        const auto ed = layer.stereoFieldEdge;
        const auto lc = layer.stereoFieldLowCenterProtect;
        const auto air = layer.stereoFieldAirSpread;
        const auto monoSafe = layer.stereoFieldMonoSafe;
        const auto extra = std::max (wd - 1.0f, 0.0f); // widening beyond unchanged

        const auto lowSplitHz = std::clamp ((1.0f - lc) * 120.0f + 140.0f, 120.0f, 260.0f);
        const auto airSplitHz = std::clamp (2400.0f * air + 3400.0f + 1200.0f * extra + 600.0f * ed, 2600.0f, 9000.0f);
        const auto gl = onePoleFromFrequency (lowSplitHz, sampleRate);
        const auto ga = onePoleFromFrequency (airSplitHz, sampleRate);

        const auto base = (1.14f - 0.28f * fo) * wd;
        auto midSideGain = std::max ((0.12f * ed + 1.0f) * base, 0.0f);
        auto airSideGain = std::max (((0.45f * extra + 0.35f) * air + 1.0f) * base * (0.55f * ed + 1.0f), 0.0f);
        auto lowSideGain = std::max ((1.0f - 0.85f * extra * lc) * base, 0.0f);

        if (monoSafe)
        {
            midSideGain = std::min (midSideGain, 1.35f);
            airSideGain = std::min (airSideGain, 1.55f);
            lowSideGain = std::min (lowSideGain, 1.1f);
        }

        const auto midGain = 0.88f + 0.28f * fo;
        const auto normaliser = 1.0f / (0.12f * extra + 1.0f + 0.1f * std::max (fo - 0.5f, 0.0f) + 0.06f * ed);
        const auto angle = (p + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        const auto leftGain = std::cos (angle) * normaliser;
        const auto rightGain = std::sin (angle) * normaliser;

        const auto edgeOn = ed > 0.001f;
        const auto edgeDrive = 1.15f * ed + 1.0f;
        const auto edgeDivisor = 0.38f * ed + 0.92f;
        const auto safeScale = std::max (0.35f * extra + 0.95f + 0.2f * ed, 0.25f);
        const auto safeRatio = 0.15f * air + 0.35f * extra + 1.15f;

        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto side = (left[i] - right[i]) * 0.5f;
            const auto mid = (left[i] + right[i]) * 0.5f;

            lowSide = gl * lowSide + (1.0f - gl) * side;
            airSide = ga * airSide + (1.0f - ga) * side;

            auto airBand = (side - airSide) * airSideGain;

            if (edgeOn)
                airBand = fastTanh (edgeDrive * airBand) / edgeDivisor;

            auto newSide = (airSide - lowSide) * midSideGain + lowSide * lowSideGain + airBand;
            const auto newMid = mid * midGain;

            if (monoSafe)
            {
                // The side may never outgrow the mid by much, so the sum to mono keeps its body.
                newSide = fastTanh (newSide / safeScale) * safeScale;
                const auto limit = std::abs (newMid) * safeRatio + 0.05f;
                newSide = std::clamp (newSide, -limit, limit);
            }

            left[i] = (newMid + newSide) * leftGain;
            right[i] = (newMid - newSide) * rightGain;
        }
    }
} // namespace dsg::test::reference
