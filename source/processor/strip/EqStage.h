#pragma once

#include "model/SoundLayerState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace dsg
{
    // The seven-band EQ of a channel strip: per band one set of coefficients shared by one IIR filter
    // per channel. Coefficients are designed again only when a band's settings or the sample rate
    // change, into the storage they already have, so processing allocates nothing.
    class EqStageState
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;

        // Runs the enabled bands in order; disabled bands keep their filter memory. Channels beyond the
        // prepared count pass untouched.
        void process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept;

    private:
        struct Band
        {
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
            std::vector<juce::dsp::IIR::Filter<float>> filters; // one per channel, all on `coefficients`
            EqBand designed; // the settings the coefficients were made from
            bool hasDesign = false;
        };

        void design (Band& band, const EqBand& settings) noexcept;

        std::array<Band, eqBandCount> bands;
        double sampleRate = 44100.0;
    };
} // namespace dsg
