#pragma once

#include "model/SoundLayerState.h"
#include "processor/HostPosition.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace dsg
{
    // The random parameter set of the glitch stage, generated from its seed.
    struct GlitchParameters
    {
        int divisionIndex = 2; // slice length: index into glitchSliceBeats
        float eventProbability = 0.56f;
        float repeatWeight = 0.38f;
        float windowWeight = 0.24f;
        float reverseWeight = 0.18f;
        float rotateWeight = 0.10f;
        float crushProbability = 0.24f;
        float gateProbability = 0.34f;
        int gateSteps = 4;
        int holdBase = 3;
        int bitsBase = 7;
        float levelBase = 0.9f;
    };

    // What happens to one slice.
    struct GlitchSliceEvent
    {
        enum Mode
        {
            none = 0,
            repeat = 1,
            window = 2,
            reverse = 3,
            rotate = 4
        };

        int mode = none;
        bool crush = false;
        bool gate = false;
        int repeats = 4;
        int windowStart = 0;
        int windowLength = 0;
        int shift = 0;
        int holdSamples = 1;
        int bits = 8;
        int gateSteps = 4;
        std::uint32_t gateMask = 0; // bit i set: gate step i open
        float level = 1.0f;
    };

    // The slice grid at a tempo: slice length in beats and in samples (unrounded).
    struct GlitchSliceGrid
    {
        double beats = 0.25;
        double samplesPerBeat = 0.0;
        double sliceSamples = 0.0;
        std::int64_t length = 1; // the slice length as processed: sliceSamples to the nearest sample
    };

    // The tempo the stage uses: the transport's clamped to 45..240 BPM, or 120 without one.
    double glitchTempo (double transportBpm) noexcept;
    GlitchSliceGrid glitchSliceGrid (int divisionIndex, double bpm, double sampleRate) noexcept;

    // The stage's small random kit: the published lowbias32 hash, a hash-combine, and one draw of a
    // generator (a value in [0, 1) from 24 bits).
    std::uint32_t lowbias32 (std::uint32_t h) noexcept;
    std::uint32_t glitchHashCombine (std::uint32_t seed, std::uint32_t value) noexcept;
    float glitchNextUniform (std::uint32_t& state) noexcept;

    // y clamped to -1..1 and quantised to 2^bits levels per unit (bits clamped to 4..12).
    float glitchQuantise (float y, int bits) noexcept;

    // The parameter set that a seed generates, and the decisions for one slice under a parameter set
    // that `seed` generated.
    GlitchParameters glitchParametersFor (std::uint32_t seed) noexcept;
    GlitchSliceEvent glitchSliceEventFor (const GlitchParameters& parameters, std::uint32_t seed, std::int64_t sliceIndex, std::int64_t sliceLength) noexcept;

    // The tempo-synced glitch stage: cuts the song timeline into slices and replaces slices by a
    // repeated, looped, reversed or rotated copy of the slice before, bit-crushes or gates them. Every
    // decision is a function of the seed, the slice index and the slice length, so a seed glitches
    // the same song positions the same way on every pass.
    class GlitchProcessor
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset() noexcept;
        void process (const juce::dsp::AudioBlock<float>& block, const MonstaFxSettings& settings, const BlockTransportInfo& transport) noexcept;

        // Gives every channel's history the first channel's.
        void copyFirstChannelMemory() noexcept;

        // The seed that a chaosSeed of 0 stands for.
        static constexpr std::uint32_t builtInSeed = 0x4D4F4E53;

        void generateParameters (std::uint32_t seed) noexcept;
        GlitchSliceEvent makeSliceEvent (std::int64_t sliceIndex, std::int64_t sliceLength) const noexcept;
        const GlitchParameters& getParameters() const noexcept { return parameters; }

    private:
        // What a run of samples in one slice works with.
        struct SliceRun
        {
            GlitchSliceGrid grid;
            GlitchSliceEvent event;
            std::int64_t blockStart = 0; // song position of the block's first sample
            std::int64_t sliceStart = 0;
            std::int64_t holdStep = -1; // the crush's hold step whose values are held
            float dry = 1.0f, wet = 0.0f;
        };

        void processRun (const juce::dsp::AudioBlock<float>& block, int from, int to, SliceRun& run) noexcept;
        int sourceIndex (std::int64_t source, std::int64_t blockStart) const noexcept;
        static int ringIndexOf (int sourceIndex) noexcept { return -2 - sourceIndex; }
        void writeHistory (int channels, int numSamples) noexcept;
        void resetHistoryPosition() noexcept;
        void clearHistory() noexcept;
        void resizeHistory (int channels, int length) noexcept;
        void resizeWorkBuffer (int channels, int numSamples) noexcept;
        void sizePerSampleWork (size_t numSamples);
        void updateSeed (const MonstaFxSettings& settings) noexcept;

        double sampleRate = 44100.0;
        juce::AudioBuffer<float> workBuffer;
        juce::AudioBuffer<float> history;
        bool historyHasContent = false; // zeroing a silent history is skipped
        int historyLength = 0;
        int writePosition = 0;
        int filledCount = 0;
        std::optional<std::int64_t> nextBlockPosition;
        double lastBpm = 120.0;
        bool seeded = false;
        std::uint32_t activeSeed = 0;
        std::uint64_t reseedMarker = 0;
        GlitchParameters parameters;

        // The last slice's event, kept for the next block while the slice, its length and the
        // parameters stay (working it out is a chain of hashes).
        struct KeptEvent
        {
            std::int64_t slice = 0, length = 0;
            GlitchSliceEvent event;
        };
        std::optional<KeptEvent> keptEvent;
        std::vector<float> heldValues; // one per channel, sized with the work buffer

        // Per sample of the block, sized with the work buffer: where its source is (sourceIndex, or
        // its own index when it plays itself), the gate's gain, the edge fade, whether the crush takes a new value.
        std::vector<int> sourceAt;
        std::vector<float> gateAt, fadeAt;
        std::vector<std::uint8_t> newHoldAt;
    };
} // namespace dsg
