/*
 * Filters a block through the enabled bands of an equaliser, computing several bands at once in
 * vector lanes. `process` designs coefficients where settings changed, packs the indices of the
 * enabled bands and hands the channels in pairs to a pipeline chosen by band count and processor.
 * A pipeline copies coefficients and filter sums into lanes, steps through the block in chunks,
 * writes the last band's output over the input and copies the sums back, so `memories` carries the
 * filters from one block to the next. `prepare` must run first, because it creates the coefficient
 * objects that `design` assigns into.
 */
#include "processor/strip/EqStage.h"

#include "processor/strip/StripAvx.h"
#include "processor/strip/StripDsp.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace dsg
{
    namespace
    {
        // Compared with `EqBand::shape` in `design`, where a value that is neither cut is treated
        // as a bell.
        enum BandShape
        {
            lowCut = 0,
            bell = 1,
            highCut = 2
        };

        bool sameDesign (const EqBand& a, const EqBand& b) noexcept
        {
            // Exact comparison on purpose of reuse: the smallest change counts as a new design.
            // `enabled` is left out, so switching a band off and on does not design it again.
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
            // Shifting the register by four bytes moves each float up one lane and drops the last:
            // [a, b, c, d] with `first` = x becomes [x, a, b, c].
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

#if DSG_HAS_AVX_VERSIONS
        // The pipeline in one eight-float register: its band coefficients, and one channel's filter
        // sums and last outputs.
        struct WideBands
        {
            __m256 b0, b1, b2, a1, a2;
        };

        struct WideFilter
        {
            __m256 s1, s2, out;
        };

        // One step of the pipeline (see runPipeline) on eight lanes, `input` in every lane. Where
        // `active` is clear, a lane keeps its sums.
        template <bool Partial>
        DSG_AVX_TARGET inline void wideStep (WideFilter& filter, const WideBands& c, __m256 input, __m256 active, float* tapped) noexcept
        {
            // The lanes moved up by one and the input into lane 0: [input, out 0..3] gives lane 4 its
            // value, two shuffles within the halves do the rest.
            const auto below = _mm256_permute2f128_ps (filter.out, input, 0x02);
            // With out = [o0 .. o7] and input i, `below` is [i i i i | o0 o1 o2 o3]. This line
            // gives [i i o0 o0 | o3 o3 o4 o4] and the next one [i o0 o1 o2 | o3 o4 o5 o6]. The
            // shuffles cannot cross the halves, so o3 reaches lane 4 only through the permute.
            const auto pairs = _mm256_shuffle_ps (below, filter.out, _MM_SHUFFLE (0, 0, 3, 3));
            const auto x = _mm256_shuffle_ps (pairs, filter.out, _MM_SHUFFLE (2, 1, 2, 0));

            // Keep the order of products, differences and sums the same as in runPipeline's step.
            // Float arithmetic is not associative, so a regrouping here could make the two paths
            // differ in their last bits.
            const auto o = _mm256_add_ps (_mm256_mul_ps (x, c.b0), filter.s1);
            const auto s1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (x, c.b1), _mm256_mul_ps (o, c.a1)), filter.s2);
            const auto s2 = _mm256_sub_ps (_mm256_mul_ps (x, c.b2), _mm256_mul_ps (o, c.a2));

            if constexpr (Partial)
            {
                // Only the sums need the mask. The output of a lane without a sample is read one
                // step later by the next lane, which has no sample then either.
                filter.s1 = avx::blendBySign (active, s1, filter.s1);
                filter.s2 = avx::blendBySign (active, s2, filter.s2);
            }
            else
            {
                filter.s1 = s1;
                filter.s2 = s2;
            }

            filter.out = o;
            // An aligned store: `tapped` must lie on a 32-byte boundary, which rows of eight
            // floats in an aligned array do.
            _mm256_store_ps (tapped, o);
        }
#endif
    } // namespace

    void EqStageState::prepare (const juce::dsp::ProcessSpec& spec)
    {
        constexpr float flatFrequency = 1000.0f;
        sampleRate = usableStripSampleRate (spec.sampleRate);
        // At least one channel, so `memories` is never left empty by this method.
        preparedChannels = std::max ((int) spec.numChannels, 1);

        for (auto& band : bands)
        {
            // A peak filter with gain 1 changes nothing. It is here to allocate storage for
            // second-order coefficients, which `design` then overwrites during processing without
            // allocating.
            band.coefficients = new juce::dsp::IIR::Coefficients<float> (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, flatFrequency, 1.0f, 1.0f));
            // The old design belongs to the old sample rate, so even a band with unchanged
            // settings has to be designed again.
            band.hasDesign = false;
        }

        memories.assign ((size_t) preparedChannels, {});
        // This overrides an earlier setWideRegisters (false), so that choice has to be made again
        // after each prepare.
        wideRegisters = processorHasAvx();
    }

    void EqStageState::reset() noexcept
    {
        // Clears the sums only. The designs depend on settings and sample rate, so they stay
        // valid.
        std::fill (memories.begin(), memories.end(), ChannelMemory {});
    }

    void EqStageState::copyFirstChannelMemory() noexcept
    {
        // The check keeps `begin() + 1` and `front()` from being evaluated on an empty vector
        // before prepare.
        if (! memories.empty())
            std::fill (memories.begin() + 1, memories.end(), memories.front());
    }

    void EqStageState::design (Band& band, const EqBand& settings) noexcept
    {
        // Usual path in a steady state: four float comparisons instead of the trigonometry of a
        // filter design.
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

        // Recorded after the assignment, so the next block compares against the settings that the
        // coefficients now stand for.
        band.designed = settings;
        band.hasDesign = true;
    }

    template <int Channels>
    void EqStageState::loadLanes (PipelineLanes<Channels>& lanes, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count) const noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            // Lanes are packed without gaps: with bands 0, 2 and 5 enabled, lane 1 holds band 2
            // and lane 2 holds band 5.
            const auto band = (size_t) enabled[(size_t) k];
            const auto* c = bands[band].coefficients->getRawCoefficients();

            for (size_t i = 0; i < lanes.coefficients.size(); ++i)
                lanes.coefficients[i][(size_t) k] = c[i];

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                lanes.first[ch][(size_t) k] = memory[ch]->first[band];
                lanes.second[ch][(size_t) k] = memory[ch]->second[band];
            }
        }
    }

    // Each band's memory back, cleared of tiny values as the framework's filter does after a block.
    template <int Channels>
    void EqStageState::storeLanes (const PipelineLanes<Channels>& lanes, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count) noexcept
    {
        // Lanes are matched to bands through the same `enabled` list that loaded them. Bands not
        // in the list are not written, so a disabled band finds its old sums when it is switched
        // on again.
        for (size_t ch = 0; ch < (size_t) Channels; ++ch)
        {
            for (int k = 0; k < count; ++k)
            {
                const auto band = (size_t) enabled[(size_t) k];
                memory[ch]->first[band] = snappedToZero (lanes.first[ch][(size_t) k]);
                memory[ch]->second[band] = snappedToZero (lanes.second[ch][(size_t) k]);
            }
        }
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
        // A copy of the pointers, because they move on by a chunk at a time while the caller's
        // must stay put.
        std::array<float*, (size_t) Channels> data;
        std::copy (channelData, channelData + Channels, data.begin());

        using LaneValues = typename PipelineLanes<Channels>::Values;
        PipelineLanes<Channels> values;
        loadLanes (values, memory, enabled, count);
        // The order of the framework's raw coefficients: c0 to c2 are b0, b1, b2, and c3 and c4
        // are a1, a2.
        const auto& [c0, c1, c2, c3, c4] = values.coefficients;
        auto& first = values.first;
        auto& second = values.second;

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
                // The starting value is never heard: a lane first filters a real sample one step
                // after the lane before it has produced that sample.
                out[ch][r] = Register::expand (0.0f);
            }
        }

        // What the last band's register holds after each step; the block's output is its lane `tap`
        // from step `tap` on.
        const auto tap = count - 1;
        // With six bands enabled `tap` is 5, so the output is in register 1, lane 5 % 4 = 1.
        const auto tapRegister = (size_t) (tap / registerLanes);
        // One row of four floats per step. A chunk takes at most 256 + 7 = 263 steps, within the
        // 264 rows reserved.
        alignas (Register::SIMDRegisterSize) std::array<std::array<float, (size_t) ((chunkCapacity + pipelineLanes) * registerLanes)>, (size_t) Channels> tapped;

        auto step = [&] (int t, int numInputs)
        {
            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                // Both inputs are gathered before the loop below overwrites `out`. Were register 0
                // filtered first, lane 4 would take lane 3's output of this step instead of the
                // previous one and run a sample early.
                std::array<Register, (size_t) Registers> x;
                // Past the chunk's end lane 0 is fed zeros. What that does to its sums is undone
                // by partialStep.
                x[0] = shiftedIn (out[ch][0], t < numInputs ? data[ch][t] : 0.0f);

                if constexpr (Registers > 1)
                    x[1] = shiftedIn (out[ch][1], lastLane (out[ch][0]));

                for (size_t r = 0; r < (size_t) Registers; ++r)
                {
                    const auto o = (x[r] * b0[r]) + s1[ch][r];
                    // The first sum uses the second sum of the previous sample, so it has to be
                    // updated before `s2` is.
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
                    // Full steps change only the registers, so the arrays are stale here and are
                    // refreshed before the copies are taken.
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
                    // Lane k filters sample t - k, which exists only from 0 to numInputs - 1. With
                    // three inputs at step 3, lane 0 has run out and is restored, while lane 1
                    // takes sample 2 and lane 2 sample 1.
                    if (k > t || t - k >= numInputs)
                    {
                        first[ch][(size_t) k] = keptFirst[ch][(size_t) k];
                        second[ch][(size_t) k] = keptSecond[ch][(size_t) k];
                    }
                }

                // The merged sums go back into the registers, where the next step reads them.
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
            // The last sample needs `tap` more steps to get through the remaining bands. Six bands
            // and 10 samples take 15 steps: 0 to 4 fill, 5 to 9 are full, 10 to 14 drain.
            const auto steps = length + tap;
            const auto fullTo = std::max (tap, length); // from step `tap` to here every band has a sample
            int t = 0;

            for (; t < std::min (tap, steps); ++t)
                partialStep (t, length);

            // Empty when the chunk is no longer than `tap`: then there is no step at which every
            // band has a sample, and partial steps do all the work.
            for (; t < fullTo; ++t)
                step (t, length);

            for (; t < steps; ++t)
                partialStep (t, length);

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                // Sample i leaves the last band at step i + tap. For six bands the first output is
                // at 5 * 4 + 1 = 21 and the following ones are four floats apart.
                const auto* taps = tapped[ch].data() + tap * registerLanes + tap % registerLanes;

                // The input can be overwritten now, since the chunk has been read completely.
                for (int i = 0; i < length; ++i)
                    data[ch][i] = taps[i * registerLanes];

                data[ch] += length;
            }
        }

        for (size_t ch = 0; ch < (size_t) Channels; ++ch)
        {
            // If the chunk ended on full steps, as it does with a single band, the newest sums are
            // in the registers only.
            for (size_t r = 0; r < (size_t) Registers; ++r)
            {
                s1[ch][r].copyToRawArray (first[ch].data() + r * registerLanes);
                s2[ch][r].copyToRawArray (second[ch].data() + r * registerLanes);
            }
        }

        storeLanes (values, memory, enabled, count);
    }

#if DSG_HAS_AVX_VERSIONS
    // runPipeline with all bands in one eight-float register: each lane does the same operations in
    // the same order, so the output has the same bits. Steps while the pipeline fills and drains keep
    // the memory of lanes without a sample through a mask.
    template <int Channels>
    DSG_AVX_TARGET void EqStageState::runPipelineAvx (float* const* channelData, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count, int numSamples) noexcept
    {
        constexpr int lanes = 8;
        static_assert (lanes == pipelineLanes);
        std::array<float*, (size_t) Channels> data;
        std::copy (channelData, channelData + Channels, data.begin());

        PipelineLanes<Channels> values;
        loadLanes (values, memory, enabled, count);
        const auto& [c0, c1, c2, c3, c4] = values.coefficients;
        auto& first = values.first;
        auto& second = values.second;

        // Aligned loads, which rely on the 32-byte alignment of PipelineLanes and on each set of
        // eight floats filling exactly 32 bytes.
        const WideBands coefficients { _mm256_load_ps (c0.data()), _mm256_load_ps (c1.data()), _mm256_load_ps (c2.data()), _mm256_load_ps (c3.data()), _mm256_load_ps (c4.data()) };
        std::array<WideFilter, (size_t) Channels> filters;

        for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            filters[ch] = { _mm256_load_ps (first[ch].data()), _mm256_load_ps (second[ch].data()), _mm256_setzero_ps() };

        const auto tap = count - 1;
        const auto laneIndex = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
        alignas (32) std::array<std::array<float, (size_t) ((chunkCapacity + pipelineLanes) * lanes)>, (size_t) Channels> tapped;

        // A step in which lane k holds a sample of the chunk where t - length < k <= t.
        auto partialStep = [&] (int t, int length) DSG_AVX_TARGET
        {
            // The lane numbers are compared as floats, which is exact for numbers this small. At t
            // = 3 with length 3 the mask covers lanes 1, 2 and 3, since lane 0 must be above t -
            // length = 0.
            const auto active = _mm256_and_ps (_mm256_cmp_ps (laneIndex, _mm256_set1_ps ((float) t), _CMP_LE_OQ),
                                               _mm256_cmp_ps (laneIndex, _mm256_set1_ps ((float) (t - length)), _CMP_GT_OQ));

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
                wideStep<true> (filters[ch], coefficients, _mm256_set1_ps (t < length ? data[ch][t] : 0.0f), active, tapped[ch].data() + t * lanes);
        };

        for (int start = 0; start < numSamples; start += chunkCapacity)
        {
            const auto length = std::min (chunkCapacity, numSamples - start);
            const auto steps = length + tap;
            const auto fullTo = std::max (tap, length);
            int t = 0;

            for (; t < std::min (tap, steps); ++t)
                partialStep (t, length);

            // Every enabled band has a sample here, so the version without the mask runs;
            // `laneIndex` only fills the unused `active` argument.
            for (; t < fullTo; ++t)
                for (size_t ch = 0; ch < (size_t) Channels; ++ch)
                    wideStep<false> (filters[ch], coefficients, _mm256_broadcast_ss (data[ch] + t), laneIndex, tapped[ch].data() + t * lanes);

            for (; t < steps; ++t)
                partialStep (t, length);

            for (size_t ch = 0; ch < (size_t) Channels; ++ch)
            {
                // A row is eight floats and the lane number is `tap` itself: six bands start at 5
                // * 8 + 5 = 45 and go on in steps of eight.
                const auto* taps = tapped[ch].data() + tap * lanes + tap;

                for (int i = 0; i < length; ++i)
                    data[ch][i] = taps[i * lanes];

                data[ch] += length;
            }
        }

        // Back into the arrays, from which storeLanes takes the sums.
        for (size_t ch = 0; ch < (size_t) Channels; ++ch)
        {
            _mm256_store_ps (first[ch].data(), filters[ch].s1);
            _mm256_store_ps (second[ch].data(), filters[ch].s2);
        }

        storeLanes (values, memory, enabled, count);
    }
#endif

    // Collects the enabled bands, then filters the channels in place, two at a time. The bands
    // keep their index order, and three channels run as a pair and a single one.
    void EqStageState::process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept
    {
        std::array<int, eqBandCount> enabled {};
        auto count = 0;

        for (int i = 0; i < eqBandCount; ++i)
        {
            if (! eq.bands[(size_t) i].enabled)
                continue;

            // Only enabled bands are designed. A change made while a band is off is picked up in
            // the block that switches it on.
            design (bands[(size_t) i], eq.bands[(size_t) i]);
            enabled[(size_t) count++] = i;
        }

        // There is filter memory for the prepared channels only, so the count is limited before
        // `memories` is indexed.
        const auto channels = std::min ((int) block.getNumChannels(), preparedChannels);
        const auto numSamples = (int) block.getNumSamples();

        if (count == 0 || channels == 0 || numSamples == 0)
            return;

        static_assert (eqBandCount <= pipelineLanes);

        for (int ch = 0; ch < channels; ch += 2)
        {
            const auto pair = channels - ch >= 2;
            // For a last channel without a partner the second pointers are null. The one-channel
            // pipelines copy and read only the first.
            float* data[2] { block.getChannelPointer ((size_t) ch), pair ? block.getChannelPointer ((size_t) ch + 1) : nullptr };
            ChannelMemory* memory[2] { &memories[(size_t) ch], pair ? &memories[(size_t) ch + 1] : nullptr };

#if DSG_HAS_AVX_VERSIONS
            // Up to four bands fit one four-float register, so the eight-float path is taken from
            // five bands on.
            if (wideRegisters && count > registerLanes)
            {
                pair ? runPipelineAvx<2> (data, memory, enabled, count, numSamples) : runPipelineAvx<1> (data, memory, enabled, count, numSamples);
                continue;
            }
#endif

            // The template arguments are registers and channels: five to eight bands need two
            // registers.
            if (count <= registerLanes)
                pair ? runPipeline<1, 2> (data, memory, enabled, count, numSamples) : runPipeline<1, 1> (data, memory, enabled, count, numSamples);
            else
                pair ? runPipeline<2, 2> (data, memory, enabled, count, numSamples) : runPipeline<2, 1> (data, memory, enabled, count, numSamples);
        }
    }
} // namespace dsg
