#include "processor/strip/EqStage.h"

#include "processor/strip/StripDsp.h"

namespace dsg
{
    namespace
    {
        enum BandShape
        {
            lowCut = 0,
            bell = 1,
            highCut = 2
        };

        bool sameDesign (const EqBand& a, const EqBand& b) noexcept
        {
            return a.freqHz == b.freqHz && a.gainDb == b.gainDb && a.q == b.q && a.shape == b.shape;
        }
    } // namespace

    void EqStageState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        constexpr float flatFrequency = 1000.0f;
        sampleRate = usableStripSampleRate (spec.sampleRate);
        const auto channels = std::max<size_t> (spec.numChannels, 1);

        for (auto& band : bands)
        {
            band.coefficients = new juce::dsp::IIR::Coefficients<float> (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, flatFrequency, 1.0f, 1.0f));
            band.filters.clear();

            for (size_t ch = 0; ch < channels; ++ch)
                band.filters.emplace_back (band.coefficients);

            band.hasDesign = false;
        }

        reset();
    }

    void EqStageState::reset() noexcept
    {
        for (auto& band : bands)
            for (auto& filter : band.filters)
                filter.reset();
    }

    void EqStageState::design (Band& band, const EqBand& settings) noexcept
    {
        if (band.hasDesign && sameDesign (band.designed, settings))
            return;

        using Design = juce::dsp::IIR::ArrayCoefficients<float>;
        const auto frequency = filterDesignFrequency (settings.freqHz, sampleRate);

        // Assigning an array reuses the coefficients' storage.
        if (settings.shape == lowCut)
            *band.coefficients = Design::makeHighPass (sampleRate, frequency, settings.q);
        else if (settings.shape == highCut)
            *band.coefficients = Design::makeLowPass (sampleRate, frequency, settings.q);
        else
            *band.coefficients = Design::makePeakFilter (sampleRate, frequency, settings.q, stripDecibelsToGain (settings.gainDb));

        band.designed = settings;
        band.hasDesign = true;
    }

    void EqStageState::process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept
    {
        for (size_t i = 0; i < bands.size(); ++i)
        {
            const auto& settings = eq.bands[i];

            if (! settings.enabled)
                continue;

            auto& band = bands[i];
            design (band, settings);

            const auto channels = std::min (block.getNumChannels(), band.filters.size());

            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto& filter = band.filters[ch];
                auto channelBlock = block.getSingleChannelBlock (ch);
                // The filter sets state values of 1e-8 or less to zero after every block.
                filter.process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
            }
        }
    }
} // namespace dsg
