/*
 * Widens or narrows a stereo block by splitting it into mid and side, scaling the side in three
 * bands and putting left and right back together. Two one-pole filters on the side carry their
 * state from block to block, and prepare sets the rate that shapes them.
 */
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

        // Channels beyond the first two pass unchanged, and an inactive field leaves the filter
        // state where it was.
        if (block.getNumChannels() < 2 || ! isStereoFieldActive (layer))
            return;

        const auto f = stereoFieldShapeFor (layer, sampleRate);
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto side = (left[i] - right[i]) * 0.5f;
            const auto mid = (left[i] + right[i]) * 0.5f;

            lowSide = f.lowPole * lowSide + (1.0f - f.lowPole) * side;
            airSide = f.airPole * airSide + (1.0f - f.airPole) * side;

            auto airBand = (side - airSide) * f.airSideGain;

            if (f.edge)
                airBand = fastTanh (f.edgeDrive * airBand) / f.edgeDivisor;

            // The three bands add up to the side again at unity gains: side 0.5 with airSide 0.4
            // and lowSide 0.1 gives 0.3 + 0.1 + 0.1.
            auto newSide = (airSide - lowSide) * f.midSideGain + lowSide * f.lowSideGain + airBand;
            const auto newMid = mid * f.midGain;

            if (f.monoSafe)
            {
                newSide = fastTanh (newSide / f.safeScale) * f.safeScale;
                // Ties the side to the mid: a mid of 0.4 and a ratio of 0.5 allow 0.25, and a
                // silent mid still allows 0.05.
                const auto limit = std::abs (newMid) * f.safeRatio + 0.05f;
                newSide = std::clamp (newSide, -limit, limit);
            }

            left[i] = (newMid + newSide) * f.leftGain;
            right[i] = (newMid - newSide) * f.rightGain;
        }
    }
} // namespace dsg::test::reference
