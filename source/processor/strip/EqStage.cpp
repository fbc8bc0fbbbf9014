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

        // The framework's clearing of a filter's state after a block: values within 1e-8 of zero.
        float snappedToZero (float value) noexcept
        {
            JUCE_SNAP_TO_ZERO (value);
            return value;
        }
    } // namespace

    void EqStageState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        constexpr float flatFrequency = 1000.0f;
        sampleRate = usableStripSampleRate (spec.sampleRate);
        preparedChannels = std::max ((int) spec.numChannels, 1);

        for (auto& band : bands)
        {
            band.coefficients = new juce::dsp::IIR::Coefficients<float> (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, flatFrequency, 1.0f, 1.0f));
            band.hasDesign = false;
        }

        states.resize ((size_t) ((preparedChannels + laneCount - 1) / laneCount));
        work.resize ((size_t) chunkCapacity);
        reset();
    }

    void EqStageState::reset() noexcept
    {
        for (auto& group : states)
            for (auto& state : group)
                state.first = state.second = Lanes::expand (0.0f);
    }

    void EqStageState::copyFirstChannelMemory() noexcept
    {
        alignas (Lanes::SIMDRegisterSize) std::array<float, laneCount> values {};

        for (size_t band = 0; band < (size_t) eqBandCount; ++band)
        {
            for (auto member : { &LaneState::first, &LaneState::second })
            {
                (states.front()[band].*member).copyToRawArray (values.data());
                const auto firstChannel = values[0];

                for (size_t group = 0; group < states.size(); ++group)
                {
                    auto& sum = states[group][band].*member;
                    sum.copyToRawArray (values.data());

                    for (int l = 0; l < laneCount && (int) group * laneCount + l < preparedChannels; ++l)
                        values[(size_t) l] = firstChannel;

                    sum = Lanes::fromRawArray (values.data());
                }
            }
        }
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

    // The enabled bands in cascade on the chunk in `work`, every lane a channel:
    //     out = b0 x + s1;  s1 = b1 x - a1 out + s2;  s2 = b2 x - a2 out.
    template <int BandCount>
    void EqStageState::runBands (const std::array<int, eqBandCount>& enabled, int group, int numSamples) noexcept
    {
        std::array<Lanes, (size_t) BandCount> b0, b1, b2, a1, a2, s1, s2;
        auto& groupStates = states[(size_t) group];

        for (int k = 0; k < BandCount; ++k)
        {
            const auto index = (size_t) enabled[(size_t) k];
            const auto* c = bands[index].coefficients->getRawCoefficients();
            b0[(size_t) k] = Lanes::expand (c[0]);
            b1[(size_t) k] = Lanes::expand (c[1]);
            b2[(size_t) k] = Lanes::expand (c[2]);
            a1[(size_t) k] = Lanes::expand (c[3]);
            a2[(size_t) k] = Lanes::expand (c[4]);
            s1[(size_t) k] = groupStates[index].first;
            s2[(size_t) k] = groupStates[index].second;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            auto x = work[(size_t) i];

            for (size_t k = 0; k < (size_t) BandCount; ++k)
            {
                const auto out = (x * b0[k]) + s1[k];
                s1[k] = (x * b1[k]) - (out * a1[k]) + s2[k];
                s2[k] = (x * b2[k]) - (out * a2[k]);
                x = out;
            }

            work[(size_t) i] = x;
        }

        for (int k = 0; k < BandCount; ++k)
        {
            auto& state = groupStates[(size_t) enabled[(size_t) k]];
            state.first = s1[(size_t) k];
            state.second = s2[(size_t) k];
        }
    }

    void EqStageState::runEnabledBands (const std::array<int, eqBandCount>& enabled, int count, int group, int numSamples) noexcept
    {
        static_assert (eqBandCount == 7);

        switch (count)
        {
            case 1: runBands<1> (enabled, group, numSamples); break;
            case 2: runBands<2> (enabled, group, numSamples); break;
            case 3: runBands<3> (enabled, group, numSamples); break;
            case 4: runBands<4> (enabled, group, numSamples); break;
            case 5: runBands<5> (enabled, group, numSamples); break;
            case 6: runBands<6> (enabled, group, numSamples); break;
            case 7: runBands<7> (enabled, group, numSamples); break;
            default: break;
        }
    }

    void EqStageState::process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept
    {
        std::array<int, eqBandCount> enabled {};
        auto count = 0;

        for (int i = 0; i < eqBandCount; ++i)
        {
            if (! eq.bands[(size_t) i].enabled)
                continue;

            design (bands[(size_t) i], eq.bands[(size_t) i]);
            enabled[(size_t) count++] = i;
        }

        const auto channels = std::min ((int) block.getNumChannels(), preparedChannels);
        const auto numSamples = (int) block.getNumSamples();

        if (count == 0 || channels == 0 || numSamples == 0)
            return;

        for (int group = 0; group * laneCount < channels; ++group)
        {
            const auto first = group * laneCount;
            const auto lanes = std::min (laneCount, channels - first);

            for (int start = 0; start < numSamples; start += chunkCapacity)
            {
                const auto length = std::min (chunkCapacity, numSamples - start);
                alignas (Lanes::SIMDRegisterSize) std::array<float, laneCount> frame {};

                for (int i = 0; i < length; ++i)
                {
                    for (int l = 0; l < lanes; ++l)
                        frame[(size_t) l] = block.getChannelPointer ((size_t) (first + l))[start + i];

                    work[(size_t) i] = Lanes::fromRawArray (frame.data());
                }

                runEnabledBands (enabled, count, group, length);

                for (int i = 0; i < length; ++i)
                {
                    work[(size_t) i].copyToRawArray (frame.data());

                    for (int l = 0; l < lanes; ++l)
                        block.getChannelPointer ((size_t) (first + l))[start + i] = frame[(size_t) l];
                }
            }

            // As the framework's filter does after each block.
            for (int k = 0; k < count; ++k)
            {
                auto& state = states[(size_t) group][(size_t) enabled[(size_t) k]];
                alignas (Lanes::SIMDRegisterSize) std::array<float, laneCount> values {};

                for (auto* sum : { &state.first, &state.second })
                {
                    sum->copyToRawArray (values.data());

                    for (auto& value : values)
                        value = snappedToZero (value);

                    *sum = Lanes::fromRawArray (values.data());
                }
            }
        }
    }
} // namespace dsg
