#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace dsg
{
    // What the host's play head reported for the last block.
    struct HostPositionSnapshot
    {
        bool hasBpm = false;
        double bpm = 120.0;
        bool hasPpqPosition = false;
        double ppqPosition = 0.0; // quarter notes
        bool isPlaying = false;
        int timeSigNumerator = 4;
        int timeSigDenominator = 4;

        // The host's own count of samples; exact where hosts round the quarter notes.
        bool hasTimeInSamples = false;
        std::int64_t timeInSamples = 0;

        // The host plays a loop range and goes back from its end to its start.
        bool isLooping = false;
        double loopStartPpq = 0.0; // quarter notes
        double loopEndPpq = 0.0;
    };

    // The defaults above, overwritten by whatever the play head reports; no play head or no position
    // gives the defaults.
    HostPositionSnapshot readHostPosition (juce::AudioPlayHead* playHead);

    // How much faster a playing host moves than its reported tempo says (varispeed), learnt from its
    // positions over a stretch of transport long enough that their rounding cannot mislead it: hosts
    // round their quarter notes (to 1/1920 quarter and coarser), and one short block that carries a
    // rounding of several samples says nothing about the host's speed. Positions and spans are
    // pattern ticks.
    class HostSpeedLearner
    {
    public:
        double speed() const noexcept { return learnt; }

        // A new transport: the host is taken at its word until it shows otherwise.
        void reset() noexcept;

        // The transport did not run on from the positions read so far (a jump, a wrap, a standing
        // transport): the next position read starts a new stretch; the speed learnt stays.
        void restart() noexcept;

        // The host's position at the start of a block that continues the stretch.
        void read (double hostTicks) noexcept;

        // The ticks a block moves at the host's reported tempo, whether its position was read or not.
        void advance (double span) noexcept;

    private:
        double learnt = 1.0;
        bool anchored = false;
        double anchorTicks = 0.0; // the stretch's first position
        double spanSinceAnchor = 0.0; // the ticks since then at the reported tempo
        bool hasMidpoint = false; // a later position that becomes the first when the stretch grows long
        double midpointTicks = 0.0;
        double spanAtMidpoint = 0.0;
    };

    // Where the current block stands; handed to the channel strips and the glitch stage.
    struct BlockTransportInfo
    {
        double bpm = 120.0;
        std::int64_t samplePosition = 0;
        double ppqPosition = 0.0;
    };
} // namespace dsg
