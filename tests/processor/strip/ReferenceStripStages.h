#pragma once

#include "processor/strip/ChannelStrip.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The channel strip's stages as they first stood, written plainly on the framework's own filters,
// reverb and compressor, sample by sample. The tests check the strip's faster stages against them.
namespace dsg::test::reference
{
    // One framework IIR filter per band and channel, band after band, channel after channel.
    class Eq
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const EqSettings& eq) noexcept;

    private:
        struct Band
        {
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
            std::vector<juce::dsp::IIR::Filter<float>> filters;
        };

        std::array<Band, eqBandCount> bands;
        double sampleRate = 44100.0;
    };

    // The framework's compressor as the gain computer, sample by sample and channel by channel.
    class Compressor
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const CompressorSettings& settings) noexcept;

    private:
        juce::dsp::Compressor<float> core;
        juce::AudioBuffer<float> dryBuffer;
        double sampleRate = 44100.0;
        size_t preparedChannels = 1;
        float fastEnvelope = 0.0f, slowEnvelope = 0.0f, makeupDb = 0.0f;
    };

    // The transient shaper computed whole for every sample.
    class Transient
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const DrumTransientSettings& settings) noexcept;

    private:
        double sampleRate = 44100.0;
        float fastEnv = 0.0f, midEnv = 0.0f, slowEnv = 0.0f;
    };

    // The stereo field computed whole for every sample.
    class StereoField
    {
    public:
        void prepare (double sampleRate) noexcept;
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer) noexcept;

    private:
        double sampleRate = 44100.0;
        float lowSide = 0.0f, airSide = 0.0f;
    };

    // The glitch stage computed whole for every sample, with the slice arithmetic and the history
    // reads of each sample done afresh.
    class Glitch
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const MonstaFxSettings& settings, const BlockTransportInfo& transport) noexcept;

    private:
        float readSliceSource (int channel, float untouched, std::int64_t position, std::int64_t sliceStart, std::int64_t sliceLength, std::int64_t offset, const GlitchSliceEvent& event) const noexcept;
        float readHistory (int channel, std::int64_t back) const noexcept;
        void resetHistoryPosition() noexcept;
        void clearHistory() noexcept;
        void resizeHistory (int channels, int length) noexcept;
        void resizeWorkBuffer (int channels, int numSamples) noexcept;
        void updateSeed (const MonstaFxSettings& settings) noexcept;

        static constexpr std::uint32_t builtInSeed = GlitchProcessor::builtInSeed;

        double sampleRate = 44100.0;
        juce::AudioBuffer<float> workBuffer, history;
        bool historyHasContent = false;
        int historyLength = 0, writePosition = 0, filledCount = 0;
        std::optional<std::int64_t> nextBlockPosition;
        double lastBpm = 120.0;
        bool seeded = false;
        std::uint32_t activeSeed = 0;
        std::uint64_t reseedMarker = 0;
        GlitchParameters parameters;
        std::vector<float> heldValues;
    };

    // Two juce::Reverb rooms on copies of the predelayed input.
    class DrumReverb
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const DrumReverbSettings& settings) noexcept;

    private:
        double sampleRate = 44100.0;
        int maxPredelay = 1;
        int writeIndex = 0;
        int lineLength = 0;
        juce::AudioBuffer<float> line, dryBuffer, earlyBuffer, tailBuffer;
        juce::Reverb earlyRoom, tailRoom;
        std::vector<float> wetLow, wetBand;
    };

    // A channel strip of these stages, in the strip's order, each running whenever its test holds
    // and always on every channel.
    struct Strip
    {
        Eq eq;
        Compressor compressor;
        Glitch glitch;
        Transient transient;
        DrumReverb reverb;
        StereoField stereo;

        void prepare (const juce::dsp::ProcessSpec& spec);
        void process (const juce::dsp::AudioBlock<float>& block, const SoundLayerState& layer, const BlockTransportInfo& transport) noexcept;
    };
} // namespace dsg::test::reference
