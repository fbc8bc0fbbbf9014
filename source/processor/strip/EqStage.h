#pragma once

#include "model/SoundLayerState.h"
#include "processor/WideRegisters.h"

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
    // For speed the enabled bands run as a pipeline in the lanes of a vector register, lane k the
    // k-th band: each step every band filters one sample, band k the sample that band k - 1 finished
    // the step before. The bands then work in parallel instead of one after the other, even on a
    // single channel; two channels run through the pipeline side by side.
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

        // Whether more than four bands run in one eight-float register where the processor has AVX
        // (prepare turns it on there); either way the output has the same bits.
        void setWideRegisters (bool on) noexcept { wideRegisters = on && processorHasAvx(); }

    private:
        static constexpr int pipelineLanes = 8; // two registers of four
        static constexpr int chunkCapacity = 256;

        struct Band
        {
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
            EqBand designed; // the settings the coefficients were made from
            bool hasDesign = false;
        };

        // One channel's filter memory: each band's two sums.
        struct ChannelMemory
        {
            std::array<float, eqBandCount> first {}, second {};
        };

        // The pipeline's lanes in memory, lane k the k-th enabled band (lanes beyond the count zero):
        // the coefficients b0, b1, b2, a1, a2 and each channel's two sums.
        template <int Channels>
        struct PipelineLanes
        {
            using Values = std::array<float, (size_t) pipelineLanes>;
            alignas (32) std::array<Values, 5> coefficients {};
            alignas (32) std::array<Values, (size_t) Channels> first {}, second {};
        };

        void design (Band& band, const EqBand& settings) noexcept;
        template <int Channels>
        void loadLanes (PipelineLanes<Channels>& lanes, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count) const noexcept;
        template <int Channels>
        static void storeLanes (const PipelineLanes<Channels>& lanes, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count) noexcept;
        template <int Registers, int Channels>
        void runPipeline (float* const* data, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count, int numSamples) noexcept;
#if DSG_HAS_AVX_VERSIONS
        template <int Channels>
        DSG_AVX_TARGET void runPipelineAvx (float* const* data, ChannelMemory* const* memory, const std::array<int, eqBandCount>& enabled, int count, int numSamples) noexcept;
#endif

        std::array<Band, eqBandCount> bands;
        std::vector<ChannelMemory> memories; // per prepared channel
        int preparedChannels = 1;
        double sampleRate = 44100.0;
        bool wideRegisters = false;
    };
} // namespace dsg
