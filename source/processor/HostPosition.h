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

    // How a playing host moves, learnt from the positions it reports.
    //
    // Its speed: how much faster it moves than its reported tempo says (varispeed), learnt over a
    // stretch of transport long enough that the rounding of its positions cannot mislead it.
    //
    // Its rounding: hosts round their quarter notes (to 1/1920 quarter, to 1/96, or to a float's
    // precision hours into a song), and every position then lies on the step. The largest length
    // that all positions lie on is at least the step; it is the step itself once the positions
    // wobble about a steady motion, which exact positions never do.
    //
    // Positions and spans are pattern ticks.
    class HostSpeedLearner
    {
    public:
        double speed() const noexcept { return learnt; }

        // How far a position may lie from the host's true one: at most the largest length all its
        // positions lie on, and never more than any host rounds to. 0 before any position.
        double roundingAtMost() const noexcept;

        // The host's rounding step once its positions showed one; 0 for a host that reports exact
        // positions.
        double roundingStep() const noexcept { return wobbled ? roundingAtMost() : 0.0; }

        // The positions have followed a steady motion from block to block for a while: they are
        // exact, or their rounding lies within the step they lie on.
        bool movesSteadily() const noexcept;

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
        void readRounding (double hostTicks) noexcept;

        double learnt = 1.0;
        bool anchored = false;
        double anchorTicks = 0.0; // the stretch's first position
        double spanSinceAnchor = 0.0; // the ticks since then at the reported tempo
        bool hasMidpoint = false; // a later position that becomes the first when the stretch grows long
        double midpointTicks = 0.0;
        double spanAtMidpoint = 0.0;

        // The stretch's last position, how far the host moved up to it from the one before and
        // over what span, and the span since.
        double lastTicks = 0.0;
        bool hasLastMove = false;
        double lastMove = 0.0;
        double lastSpan = 0.0;
        double spanSinceLast = 0.0;

        double positionsLieOn = 0.0; // the largest length all positions read are whole multiples of
        bool wobbled = false;
        int steadyMoves = 0; // moves that kept to a steady motion, up to a wobble (as many as it takes to follow)
    };

    // Where the current block stands; handed to the channel strips and the glitch stage.
    struct BlockTransportInfo
    {
        double bpm = 120.0;
        std::int64_t samplePosition = 0;
        double ppqPosition = 0.0;
    };
} // namespace dsg
