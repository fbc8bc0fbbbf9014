#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace dsg
{
    // The seven-band EQ of a channel strip: per band one set of second-order coefficients (the
    // framework's designs) shared by one transposed direct form II filter per channel, the
    // framework's IIR filter sample for sample, including its clearing of tiny state values after
    // each block. Coefficients are designed again only when a band's settings or the sample rate
    // change, into the storage they already have, so processing allocates nothing.
    //
    // For speed all enabled bands run in one pass over the block, the channels side by side in the
    // lanes of a vector register: the bands' filters then work in parallel instead of one after the
    // other, and each operation serves every channel at once.
    class EqStageState
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;

        // Gives every channel's filters the first channel's memory.
        void copyFirstChannelMemory() noexcept;

        // Runs the enabled bands in order; disabled bands keep their filter memory. Channels beyond the
        // prepared count pass untouched.
        void process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept;

    private:
        using Lanes = juce::dsp::SIMDRegister<float>;
        static constexpr int laneCount = (int) Lanes::SIMDNumElements;
        static constexpr int chunkCapacity = 256;

        struct Band
        {
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
            EqBand designed; // the settings the coefficients were made from
            bool hasDesign = false;
        };

        // The state of one band for a group of channels, lane by lane: the filter's two sums.
        struct LaneState
        {
            Lanes first, second;
        };

        void design (Band& band, const EqBand& settings) noexcept;
        template <int BandCount>
        void runBands (const std::array<int, eqBandCount>& enabled, int group, int numSamples) noexcept;
        void runEnabledBands (const std::array<int, eqBandCount>& enabled, int count, int group, int numSamples) noexcept;

        std::array<Band, eqBandCount> bands;
        std::vector<std::array<LaneState, eqBandCount>> states; // per group of laneCount channels
        int preparedChannels = 1;
        double sampleRate = 44100.0;

        // A chunk of one channel group, lane by lane, sample by sample.
        std::vector<Lanes> work;
    };
} // namespace dsg
