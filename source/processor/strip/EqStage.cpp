#include "processor/strip/EqStage.h"

#include "processor/strip/StripDsp.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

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

        using Register = juce::dsp::SIMDRegister<float>;
        constexpr int registerLanes = (int) Register::SIMDNumElements;
        static_assert (registerLanes == 4);

        // The lanes moved up by one, `first` into lane 0: what each band takes from the band before.
        Register shiftedIn (Register lanes, float first) noexcept
        {
#if JUCE_USE_SSE_INTRINSICS
            const auto up = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (lanes.value), 4));
            return Register::fromNative (_mm_move_ss (up, _mm_set_ss (first)));
#else
            alignas (Register::SIMDRegisterSize) std::array<float, registerLanes> values;
            lanes.copyToRawArray (values.data());
            alignas (Register::SIMDRegisterSize) const std::array<float, registerLanes> moved { first, values[0], values[1], values[2] };
            return Register::fromRawArray (moved.data());
#endif
        }

        float lastLane (Register lanes) noexcept
        {
#if JUCE_USE_SSE_INTRINSICS
            return _mm_cvtss_f32 (_mm_shuffle_ps (lanes.value, lanes.value, _MM_SHUFFLE (3, 3, 3, 3)));
#else
            return lanes.get (registerLanes - 1);
#endif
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

        memories.assign ((size_t) preparedChannels, {});
    }

    void EqStageState::reset() noexcept
    {
        std::fill (memories.begin(), memories.end(), ChannelMemory {});
    }

    void EqStageState::copyFirstChannelMemory() noexcept
    {
        if (! memories.empty())
            std::fill (memories.begin() + 1, memories.end(), memories.front());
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

    // The enabled bands in cascade on one or two channels, each band's filter
    //     out = b0 x + s1;  s1 = b1 x - a1 out + s2;  s2 = b2 x - a2 out,
    // lane k of the pipeline the k-th enabled band. At step t lane k filters sample t - k, taken from
    // lane k - 1 (lane 0 from the channel); the last band's lane gives sample t - (count - 1). While
    // the pipeline fills and drains, lanes without a sample of this block keep their memory.
    template <int Registers, int Channels>
    void EqStageState::runPipeline (float* const* channelData, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count, int numSamples) noexcept
    {
        constexpr int lanes = Registers * registerLanes;
        static_assert (lanes <= pipelineLanes);
        std::array<float*, (size_t) Channels> data;
        std::copy (channelData, channelData + Channels, data.begin());

        using LaneValues = std::array<float, (size_t) lanes>;
        alignas (Register::SIMDRegisterSize) LaneValues c0 {}, c1 {}, c2 {}, c3 {}, c4 {};
        alignas (Register::SIMDRegisterSize) std::array<LaneValues, (size_t) Channels> first {}, second {};

        for (int k = 0; k < count; ++k)
        {
            const auto band = (size_t) enabled[(size_t) k];
            const auto* c = bands[band].coefficients->getRawCoefficients();
            c0[(size_t) k] = c[0];
            c1[(size_t) k] = c[1];
            c2[(size_t) k] = c[2];
            c3[(size_t) k] = c[3];
            c4[(size_t) k] = c[4];

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                first[ch][(size_t) k] = memory[ch]->first[band];
                second[ch][(size_t) k] = memory[ch]->second[band];
            }
        }

        std::array<Register, (size_t) Registers> b0, b1, b2, a1, a2;
        std::array<std::array<Register, (size_t) Registers>, (size_t) Channels> s1, s2, out;

        for (size_t r = 0; r < (size_t) Registers; ++r)
        {
            const auto at = r * (size_t) registerLanes;
            b0[r] = Register::fromRawArray (c0.data() + at);
            b1[r] = Register::fromRawArray (c1.data() + at);
            b2[r] = Register::fromRawArray (c2.data() + at);
            a1[r] = Register::fromRawArray (c3.data() + at);
            a2[r] = Register::fromRawArray (c4.data() + at);

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                s1[ch][r] = Register::fromRawArray (first[ch].data() + at);
                s2[ch][r] = Register::fromRawArray (second[ch].data() + at);
                out[ch][r] = Register::expand (0.0f);
            }
        }

        // What the last band's register holds after each step; the block's output is its lane `tap`
        // from step `tap` on.
        const auto tap = count - 1;
        const auto tapRegister = (size_t) (tap / registerLanes);
        alignas (Register::SIMDRegisterSize) std::array<std::array<float, (size_t) ((chunkCapacity + pipelineLanes) * registerLanes)>, (size_t) Channels> tapped;

        auto step = [&] (int t, int numInputs)
        {
            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                std::array<Register, (size_t) Registers> x;
                x[0] = shiftedIn (out[ch][0], t < numInputs ? data[ch][t] : 0.0f);

                if constexpr (Registers > 1)
                    x[1] = shiftedIn (out[ch][1], lastLane (out[ch][0]));

                for (size_t r = 0; r < (size_t) Registers; ++r)
                {
                    const auto o = (x[r] * b0[r]) + s1[ch][r];
                    s1[ch][r] = (x[r] * b1[r]) - (o * a1[r]) + s2[ch][r];
                    s2[ch][r] = (x[r] * b2[r]) - (o * a2[r]);
                    out[ch][r] = o;
                }

                out[ch][tapRegister].copyToRawArray (tapped[ch].data() + t * registerLanes);
            }
        };

        // A step in which some lanes hold no sample of the chunk: theirs keep the memory they had.
        auto partialStep = [&] (int t, int numInputs)
        {
            std::array<LaneValues, (size_t) Channels> keptFirst, keptSecond;

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                for (size_t r = 0; r < (size_t) Registers; ++r)
                {
                    s1[ch][r].copyToRawArray (first[ch].data() + r * registerLanes);
                    s2[ch][r].copyToRawArray (second[ch].data() + r * registerLanes);
                }

                keptFirst[ch] = first[ch];
                keptSecond[ch] = second[ch];
            }

            step (t, numInputs);

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                for (size_t r = 0; r < (size_t) Registers; ++r)
                {
                    s1[ch][r].copyToRawArray (first[ch].data() + r * registerLanes);
                    s2[ch][r].copyToRawArray (second[ch].data() + r * registerLanes);
                }

                for (int k = 0; k < lanes; ++k)
                {
                    if (k > t || t - k >= numInputs)
                    {
                        first[ch][(size_t) k] = keptFirst[ch][(size_t) k];
                        second[ch][(size_t) k] = keptSecond[ch][(size_t) k];
                    }
                }

                for (size_t r = 0; r < (size_t) Registers; ++r)
                {
                    s1[ch][r] = Register::fromRawArray (first[ch].data() + r * registerLanes);
                    s2[ch][r] = Register::fromRawArray (second[ch].data() + r * registerLanes);
                }
            }
        };

        // The pipeline fills and drains once a chunk, so the taps fit on the stack.
        for (int start = 0; start < numSamples; start += chunkCapacity)
        {
            const auto length = std::min (chunkCapacity, numSamples - start);
            const auto steps = length + tap;
            const auto fullTo = std::max (tap, length); // from step `tap` to here every band has a sample
            int t = 0;

            for (; t < std::min (tap, steps); ++t)
                partialStep (t, length);

            for (; t < fullTo; ++t)
                step (t, length);

            for (; t < steps; ++t)
                partialStep (t, length);

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                const auto* taps = tapped[ch].data() + tap * registerLanes + tap % registerLanes;

                for (int i = 0; i < length; ++i)
                    data[ch][i] = taps[i * registerLanes];

                data[ch] += length;
            }
        }

        // Each band's memory back, cleared of tiny values as the framework's filter does after a block.
        for (size_t ch = 0; ch < (size_t) Channels; ++ch)
        {
            for (size_t r = 0; r < (size_t) Registers; ++r)
            {
                s1[ch][r].copyToRawArray (first[ch].data() + r * registerLanes);
                s2[ch][r].copyToRawArray (second[ch].data() + r * registerLanes);
            }

            for (int k = 0; k < count; ++k)
            {
                const auto band = (size_t) enabled[(size_t) k];
                memory[ch]->first[band] = snappedToZero (first[ch][(size_t) k]);
                memory[ch]->second[band] = snappedToZero (second[ch][(size_t) k]);
            }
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

        static_assert (eqBandCount <= pipelineLanes);

        for (int ch = 0; ch < channels; ch += 2)
        {
            const auto pair = channels - ch >= 2;
            float* data[2] { block.getChannelPointer ((size_t) ch), pair ? block.getChannelPointer ((size_t) ch + 1) : nullptr };
            ChannelMemory* memory[2] { &memories[(size_t) ch], pair ? &memories[(size_t) ch + 1] : nullptr };

            if (count <= registerLanes)
                pair ? runPipeline<1, 2> (data, memory, enabled, count, numSamples) : runPipeline<1, 1> (data, memory, enabled, count, numSamples);
            else
                pair ? runPipeline<2, 2> (data, memory, enabled, count, numSamples) : runPipeline<2, 1> (data, memory, enabled, count, numSamples);
        }
    }
} // namespace dsg
