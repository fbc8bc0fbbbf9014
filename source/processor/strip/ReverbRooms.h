#pragma once

#include "processor/WideRegisters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace dsg
{
    // The drum reverb's two rooms, early and tail, fed the same input. Each is juce::Reverb: eight
    // parallel damped comb filters and four series all-passes per channel, with its tunings, its
    // parameter smoothing and its rounding, so the rooms give what two juce::Reverb objects give,
    // sample for sample. The work is laid out for speed: all comb filters of both rooms and both
    // channels advance side by side in one loop the compiler vectorises, and every delay line is
    // read and written a run of samples at a time instead of through an index wrapped per sample.
    class ReverbRooms
    {
    public:
        static constexpr int roomCount = 2;

        ReverbRooms();

        // Sizes the delay lines for the rate (allocates) and clears them, as juce::Reverb::setSampleRate.
        void setSampleRate (double sampleRate);

        // Clears the delay lines, as juce::Reverb::reset.
        void reset() noexcept;

        // New settings for one room; its damping, room size and levels glide there over 10 ms.
        void setParameters (int room, const juce::Reverb::Parameters& parameters) noexcept;
        const juce::Reverb::Parameters& getParameters (int room) const noexcept { return rooms[(size_t) room].parameters; }

        // Each room's wet signal for `channels` (1 or 2) input channels: what juce::Reverb's
        // processMono (one channel) or processStereo (two) leaves in a copy of the input.
        void process (const float* const* input, float* const* early, float* const* tail, int channels, int numSamples) noexcept;

        // Whether the comb filters run eight lanes to a register (on a processor with AVX, the default
        // there) or four; both give the same samples.
        void setWideRegisters (bool shouldUse) noexcept { wideRegisters = shouldUse && processorHasAvx(); }
        bool usesWideRegisters() const noexcept { return wideRegisters; }

    private:
        static constexpr int combsPerChannel = 8;
        static constexpr int allPassesPerChannel = 4;
        static constexpr int maxChannels = 2;
        static constexpr int combLanes = maxChannels * roomCount * combsPerChannel; // lane = (channel * rooms + room) * 8 + comb
        using LaneVector = juce::dsp::SIMDRegister<float>;
        static constexpr int laneGroup = (int) LaneVector::SIMDNumElements; // lanes side by side, sample by sample
        static constexpr int wideGroup = combsPerChannel; // lanes side by side in an AVX register: one channel and room
        static_assert (combsPerChannel % laneGroup == 0);
        static constexpr int chunkCapacity = 64;

        struct Room
        {
            juce::Reverb::Parameters parameters;
            float gain = 0.0f;
            juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

            bool isSmoothing() const noexcept;
        };

        // A circular delay line inside `memory`, followed there by room for a chunk that runs over its end.
        struct Line
        {
            size_t offset = 0;
            int size = 0;
            int index = 0;
        };

        // Per-sample values of one room's smoothed parameters over a chunk.
        struct RoomRamp
        {
            std::array<float, chunkCapacity> damping {}, feedback {}, dry {}, wet1 {}, wet2 {};
        };

        template <int Lanes>
        void processChunk (const float* const* input, float* const* early, float* const* tail, int channels, int numSamples) noexcept;
        template <int Lanes>
        void runCombs (const float* roomInput, int numSamples, bool steady) noexcept;
        template <int Lanes>
        DSG_AVX_TARGET void runCombsWide (const float* roomInput, int numSamples, bool steady) noexcept;
        void readCombs (int lanes, int numSamples) noexcept;
        void writeCombs (int lanes, int numSamples) noexcept;
        float* openChunk (const Line& line, int numSamples) noexcept;
        void closeChunk (Line& line, int numSamples) noexcept;
        void runAllPasses (float* signal, int channel, int room, int numSamples) noexcept;
        void fillRamps (int channels, int numSamples) noexcept;

        float* lineData (const Line& line) noexcept { return memory.data() + line.offset; }

        std::array<Room, roomCount> rooms;
        std::vector<float> memory; // every delay line of both rooms
        std::array<Line, combLanes> combs;
        std::array<float, combLanes> combLast {}; // each comb's damping filter state
        std::array<std::array<std::array<Line, allPassesPerChannel>, roomCount>, maxChannels> allPasses;
        int longestChunk = 1; // no delay line is shorter, so a chunk never reads what it writes
        bool wideRegisters = processorHasAvx();

        // Work space of one chunk: the comb outputs, then what the combs write back, four lanes side by
        // side sample by sample, group after group (with wide registers the combs work on their lines
        // directly); the comb sums per channel and room; the smoothed parameters.
        alignas (LaneVector::SIMDRegisterSize) std::array<float, chunkCapacity * combLanes> laneSamples {};
        std::array<std::array<std::array<float, chunkCapacity>, roomCount>, maxChannels> sums {};
        std::array<RoomRamp, roomCount> ramps;
    };
} // namespace dsg
