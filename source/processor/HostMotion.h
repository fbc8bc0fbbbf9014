#pragma once

#include <cstdint>
#include <optional>

namespace dsg
{
    // How a playing host moves, as block processing follows it.
    //
    // Each block the host reports where it is. The model holds where the window expects it (where the
    // previous block's window ended) and how far a report may lie from the truth: a host that rounds
    // its positions (to 1/1920 quarter, 1/96, a float's precision hours into a song) reports them
    // within its rounding step, one that jitters within a few milliseconds, and one that reports a
    // stale position, or stands, repeats the position of the block before. From the difference it
    // decides what the block does:
    //
    // - continues: the report lies where the window expects it, within the host's uncertainty (and
    //   an unlearnt speed); the block plays on from where the window ended, placed where an exact
    //   host says it is, or smoothly where a rounding host's report stays within its step;
    // - stands: the host repeats its position beyond its rounding (a pre-roll, a stall, or a stale
    //   report that later blocks tell apart), or reports itself behind what the window played while
    //   it stood: the block plays nothing more until the host reaches the window again;
    // - catches up: the host is ahead by what the window held back while it repeated its position
    //   (it ran on and reported stale positions): the block plays what it held back at its start, late
    //   by up to those blocks, and its own notes on time;
    // - jumps: the report lies anywhere else (a start, a locate): the block plays from there.
    //
    // How fast the host moves against the tempo it reports (varispeed) is learnt from stretches of
    // blocks that continue, long against the host's rounding; whether it rounds, and its step, from
    // the positions themselves. Nothing allocates. Positions and spans are pattern ticks counted from
    // the host's position zero.
    class HostMotion
    {
    public:
        // What the host reported for one block.
        struct Report
        {
            double quarterTicks = 0.0; // its quarter-note position
            std::optional<double> countTicks; // its count of samples as a position at its tempo, when it gives one
            double span = 0.0; // the ticks the block covers at the host's reported tempo
            double ticksPerSample = 0.0;
            double bpm = 0.0; // the tempo the host reports
            int samples = 0;
            int previousSamples = 0; // the block before's size
            int preparedSamples = 0; // the largest block the host announced
            double sampleRate = 0.0;
        };

        // The host's loop, in ticks.
        struct Loop
        {
            bool loops = false;
            double start = 0.0;
            double end = 0.0;
        };

        // The window as the previous block left it.
        struct Window
        {
            double next = 0.0; // where it ended, inside the loop while it loops
            bool wrapPending = false; // it ended right on the loop end: the next block begins with the wrap
            bool wrapped = false; // it went back to the loop start
        };

        enum class Outcome
        {
            continues,
            stands,
            catchesUp,
            jumps
        };

        // The block's window: the positions it plays and how they lie over its samples.
        struct Block
        {
            Outcome outcome = Outcome::jumps;
            double start = 0.0; // the first position the block plays; what lies before it was played
            double origin = 0.0; // where the host is at the block's first sample
            double end = 0.0; // where it is at the block's end
            bool wrapsAtStart = false; // the block begins with the loop's wrap
        };

        // A new transport: nothing is known of the host but the speed it is taken at (its word).
        void reset() noexcept;

        // The block's window for what the host reported, from the window the previous block left.
        Block follow (const Report& report, const Loop& loop, const Window& window) noexcept;

        // How much faster the host moves than its reported tempo says.
        double speed() const noexcept { return pace.learnt; }

        // The host's rounding step once its positions showed one; 0 while they look exact.
        double roundingStep() const noexcept { return rounding.step(); }

    private:
        // Whether the host rounds its positions, and its step, read from the positions it reports.
        struct Rounding
        {
            void reset() noexcept;
            void restart() noexcept; // a jump or a wrap: the next position starts a new run
            // A report: the position as the host gave it (which lies on its grid), and where it lies
            // against the window; the span of the block it begins and the host's speed so far.
            void read (double reported, double position, bool fresh, double span, double sampleTicks, double speed) noexcept;

            // The host rounds its positions to a grid coarser than its samples: they keep off a
            // steady motion, or repeat, by its step.
            bool rounds() const noexcept;
            double step() const noexcept;

            // Its positions keep off a steady motion by more than a sample and the grid they lie on.
            bool jitters() const noexcept;

            // The most the host may round its positions by, read from the grid they lie on: the step
            // once it rounds, and never more than any host rounds to. 0 before two positions.
            double atMost() const noexcept;

            // The same from the positions so far, the first one alone its own distance from zero:
            // how far a report may lie from the window.
            double lieOn() const noexcept;

            double positionsLieOn = 0.0; // the largest length all positions read are whole multiples of
            int positionsRead = 0; // of them, those away from zero (up to two)
            bool confirmed = false; // a move after repeated positions was one step of that length
            double sampleTicks = 0.0; // a sample of the host's, in ticks
            int departures = 0; // moves between blocks that kept off a steady motion (up to two)
            std::uint8_t jittered = 0; // one bit per move between blocks, the newest lowest: it kept off by more than a sample and the grid
            bool hasRun = false;
            double runPosition = 0.0; // the position the host has reported since runSpan ago
            double runSpan = 0.0;
            int runRepeats = 0;
            double longestRepeatedSpan = 0.0; // the longest block the position stood through
            double lastSpan = 0.0; // the span of the block the last report began
            bool lastMoveDeparted = false; // the last report's move kept off a steady motion by more than a sample
            bool hasLastMove = false;
            double lastMove = 0.0, lastMoveSpan = 0.0;
        };

        // How much faster than its reported tempo the host moves, learnt over a stretch of blocks that
        // continued one another, long against what the positions' rounding may add.
        struct Pace
        {
            void reset() noexcept;
            void restart() noexcept;
            void read (double position, double uncertainty) noexcept;
            void advance (double span) noexcept;

            double learnt = 1.0;
            bool anchored = false;
            double anchorTicks = 0.0; // the stretch's first position
            double spanSinceAnchor = 0.0; // the ticks since then at the reported tempo
            bool hasMidpoint = false; // a later position that becomes the first when the stretch grows long
            double midpointTicks = 0.0;
            double spanAtMidpoint = 0.0;
        };

        // Where the report lies against the window, across the loop's wrap when one of the two is just
        // past it and the other not yet.
        struct Difference
        {
            double ticks = 0.0;
            bool hostWrappedFirst = false;
            bool acrossLoop = false;
        };

        Difference differenceOf (double position, const Loop& loop, const Window& window, double near) const noexcept;
        double positionOf (const Report& report, bool& exact) noexcept;
        Block jumpTo (double position, const Report& report) noexcept;

        Rounding rounding;
        Pace pace;
        bool following = false;
        bool hasLast = false;
        double lastPosition = 0.0; // the position the block before reported
        double lastBpm = 0.0;
        double lastBlockSpan = 0.0; // the ticks the block before covered
        double quartersLieOn = 0.0; // the largest length all reported quarter notes are multiples of
        int quartersRead = 0; // of them, those away from zero (up to two)
        bool repeatedBeyondRounding = false; // since the last new position, the host repeated one the window had moved past
        bool waiting = false; // the last block waited for a host behind the window
        double playedSinceReport = 0.0; // what the window played since the host last reported a new position
        double held = 0.0, heldBefore = 0.0; // what the last two blocks held back at a repeated position
    };
} // namespace dsg
