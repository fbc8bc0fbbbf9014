// The model of a playing host's motion, fed as block processing feeds it: what the host reported for
// each block and where the previous block's window ended. Hosts that move on are followed within
// their rounding, whatever it is, and their speed learnt; repeated positions stand, a host that ran
// on is caught up with, and only a real locate jumps.
#include <gtest/gtest.h>

#include "processor/HostMotion.h"

#include <cmath>
#include <functional>
#include <optional>
#include <random>

using namespace dsg;

namespace
{
    constexpr double rate = 44100.0;
    constexpr double bpm = 90.0;
    constexpr double ticksPerSample = 960.0 * bpm / 60.0 / rate;

    using Outcome = HostMotion::Outcome;

    // A host transport moving through blocks, and the model following it.
    struct FollowedHost
    {
        double truth = 0.0; // ticks
        double speed = 1.0;
        int prepared = 512;
        std::function<double (double)> report = [] (double ticks)
        { return ticks; };
        bool reportsCount = false;

        HostMotion motion;
        HostMotion::Window window;
        int previousSamples = 0;
        double lastReport = 0.0;

        // One block of `samples`: the host reports `reported` (its own position when empty), the
        // model answers, and the host moves on (not when it stands).
        HostMotion::Block block (int samples, std::optional<double> reported = std::nullopt, bool stands = false)
        {
            HostMotion::Report r;
            r.quarterTicks = reported.value_or (report (truth));
            lastReport = r.quarterTicks;

            if (reportsCount)
                r.countTicks = std::round (truth / ticksPerSample) * ticksPerSample;

            r.span = samples * ticksPerSample;
            r.ticksPerSample = ticksPerSample;
            r.bpm = bpm;
            r.samples = samples;
            r.previousSamples = previousSamples;
            r.preparedSamples = prepared;
            r.sampleRate = rate;

            const auto b = motion.follow (r, {}, window);
            window = { std::max (b.start, b.end), false, false };
            previousSamples = samples;

            if (! stands)
                truth += samples * ticksPerSample * speed;

            return b;
        }
    };

    double roundedTo (double ticks, double step)
    {
        return std::round (ticks / step) * step;
    }

    struct MovingHost
    {
        const char* name;
        std::function<double (double)> report;
        double speed;
        std::function<int()> blocks;
        double step; // the rounding step the model reads
        double within; // how far the window's position may lie from the host's at a block's start, in ticks
    };

    std::function<int()> fixedBlocks (int size)
    {
        return [size]
        { return size; };
    }
} // namespace

TEST (HostMotion, HostsThatMoveOnAreFollowedWithinTheirRoundingAndTheirSpeedIsLearnt)
{
    const auto exact = [] (double ticks)
    { return ticks; };
    const auto sample = ticksPerSample;

    const MovingHost hosts[] {
        { "exact", exact, 1.0, fixedBlocks (512), 0.0, 1.0e-9 },
        { "exact at 0.97 times its tempo", exact, 0.97, fixedBlocks (512), 0.0, 0.25 * 512 * sample },
        { "exact at 1.03 times its tempo, random blocks", exact, 1.03, [random = std::mt19937 (3)]() mutable
          { return 1 + (int) (random() % 4096); },
          0.0, 0.25 * 4096 * sample },
        { "rounding to 1/96 quarter, blocks of 32", [] (double t)
          { return roundedTo (t, 10.0); },
          1.0, fixedBlocks (32), 10.0, 5.0 + 2.0 * sample },
        { "rounding to 1/96 quarter, blocks of 512", [] (double t)
          { return roundedTo (t, 10.0); },
          1.0, fixedBlocks (512), 10.0, 5.0 + 2.0 * sample },
        { "rounding to 1/32 quarter, blocks of 64", [] (double t)
          { return roundedTo (t, 30.0); },
          1.0, fixedBlocks (64), 30.0, 15.0 + 2.0 * sample },
        { "rounding to 1/1920 quarter at 0.75 times its tempo", [] (double t)
          { return roundedTo (t, 0.5); },
          0.75, fixedBlocks (128), 0.5, 0.25 * 128 * sample },
        { "a float a million quarter notes in", [] (double t)
          { return (double) (float) (t / 960.0 + 1.0e6) * 960.0 - 9.6e8; },
          1.0, fixedBlocks (512), 60.0, 30.0 + 2.0 * sample },
    };

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        FollowedHost followed;
        followed.report = host.report;
        followed.speed = host.speed;
        followed.prepared = 4096;
        auto blocks = host.blocks;

        auto jumps = 0, stands = 0;
        auto worst = 0.0;

        // Eight quarter notes to learn in, then eight more to check.
        for (auto samples = 0.0; samples < 16.0 * 960.0 / ticksPerSample / host.speed;)
        {
            const auto n = blocks();
            const auto truth = followed.truth;
            const auto b = followed.block (n);
            samples += n;

            if (samples < 8.0 * 960.0 / ticksPerSample)
                continue;

            jumps += b.outcome == Outcome::jumps ? 1 : 0;
            stands += b.outcome == Outcome::stands ? 1 : 0;
            worst = std::max (worst, std::abs (b.origin - truth));
        }

        EXPECT_EQ (jumps, 0);
        EXPECT_EQ (stands, 0);
        EXPECT_LE (worst, host.within);
        EXPECT_NEAR (followed.motion.speed(), host.speed, 2.0e-3);
        EXPECT_NEAR (followed.motion.roundingStep(), host.step, 1.0e-6);
    }
}

TEST (HostMotion, AStalePositionStandsAndTheNextBlockCatchesUpWithWhatItHeldBack)
{
    // Blocks that fill the size the host prepared: a repeated position is no split cycle. One stale
    // block, then two in a row.
    for (const auto staleBlocks : { 1, 2 })
    {
        SCOPED_TRACE (staleBlocks);
        FollowedHost host;
        host.truth = 1234.567; // off any grid the blocks make
        EXPECT_EQ (host.block (512).outcome, Outcome::jumps);

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (host.block (512).outcome, Outcome::continues);

        const auto stood = host.window.next;
        const auto staleReport = host.lastReport;

        for (int i = 0; i < staleBlocks; ++i)
            EXPECT_EQ (host.block (512, staleReport).outcome, Outcome::stands);

        EXPECT_EQ (host.window.next, stood) << "nothing more played while the host repeated its position";

        const auto truth = host.truth;
        const auto catchUp = host.block (512);
        EXPECT_EQ (catchUp.outcome, Outcome::catchesUp);
        EXPECT_DOUBLE_EQ (catchUp.start, stood) << "what was held back plays";
        EXPECT_DOUBLE_EQ (catchUp.origin, truth) << "the block's own notes on time";
        EXPECT_DOUBLE_EQ (host.motion.speed(), 1.0);
    }
}

TEST (HostMotion, AStallOrAPreRollStandsWithoutAJumpAndTeachesNoSpeed)
{
    // A stall: the transport stands through one block in seven and rolls on from there.
    {
        FollowedHost host;
        host.prepared = 512;

        for (int i = 1; i <= 70; ++i)
        {
            const auto b = host.block (512, std::nullopt, i % 7 == 0);
            EXPECT_TRUE (i == 1 || b.outcome != Outcome::jumps) << "block " << i;
        }

        EXPECT_DOUBLE_EQ (host.motion.speed(), 1.0);
    }

    // A pre-roll: the transport reports playing at quarter -4 for ten blocks, then rolls.
    {
        FollowedHost host;
        host.truth = -4.0 * 960.0;
        host.prepared = 512;
        host.block (512, std::nullopt, true);
        const auto played = host.window.next;

        for (int i = 0; i < 9; ++i)
            EXPECT_EQ (host.block (512, std::nullopt, true).outcome, Outcome::stands);

        EXPECT_DOUBLE_EQ (host.window.next, played) << "the window stands with the transport";

        for (int i = 0; i < 20; ++i)
            EXPECT_NE (host.block (512).outcome, Outcome::jumps);

        EXPECT_DOUBLE_EQ (host.motion.speed(), 1.0);
    }
}

TEST (HostMotion, TheRestOfASplitCycleContinuesAndALocateBeyondAStepAndABlockJumps)
{
    FollowedHost host;

    for (int i = 0; i < 8; ++i)
    {
        host.block (448);
        const auto remainder = host.block (64, host.lastReport);
        EXPECT_EQ (remainder.outcome, Outcome::continues);
        EXPECT_DOUBLE_EQ (remainder.origin, remainder.start);
    }

    EXPECT_DOUBLE_EQ (host.motion.roundingStep(), 0.0) << "a split cycle is no rounding";

    struct Locate
    {
        const char* name;
        double by; // ticks
        bool jumps;
    };

    // Blocks of 128 samples (4.2 ticks).
    const Locate locates[] { { "back a 128th note", -30.0, true }, { "on a 64th note", 60.0, true }, { "back a quarter", -960.0, true }, { "on a sample", ticksPerSample, false } };

    for (const auto& locate : locates)
    {
        SCOPED_TRACE (locate.name);
        FollowedHost moving;
        moving.prepared = 128;

        for (int i = 0; i < 40; ++i)
            moving.block (128);

        moving.truth += locate.by;
        const auto b = moving.block (128);
        EXPECT_EQ (b.outcome == Outcome::jumps, locate.jumps);
    }
}

TEST (HostMotion, ASampleCountThatAgreesPlacesEveryBlockWhateverTheQuarterNotesRoundTo)
{
    FollowedHost host;
    host.reportsCount = true;
    host.report = [] (double ticks)
    { return roundedTo (ticks, 30.0); };

    for (int i = 0; i < 400; ++i)
    {
        const auto truth = std::round (host.truth / ticksPerSample) * ticksPerSample;
        const auto b = host.block (64);
        ASSERT_NE (b.outcome, Outcome::stands) << "block " << i;
        EXPECT_NEAR (b.origin, truth, 1.0e-9) << "block " << i;
    }

    EXPECT_DOUBLE_EQ (host.motion.speed(), 1.0);

    // A count held at zero while the quarter notes lie before the song's start is not taken.
    FollowedHost early;
    early.truth = -960.0;
    early.reportsCount = true;
    const auto b = early.block (512);
    EXPECT_DOUBLE_EQ (b.origin, -960.0);
}

TEST (HostMotion, AHostThatWrapsItsLoopBeforeTheWindowIsContinuedAcrossTheWrap)
{
    // The window stands a sample short of the loop end; the host already went back to the loop start.
    HostMotion motion;
    const HostMotion::Loop loop { true, 1920.0, 3840.0 };

    HostMotion::Report r;
    r.span = 512 * ticksPerSample;
    r.ticksPerSample = ticksPerSample;
    r.bpm = bpm;
    r.samples = r.previousSamples = r.preparedSamples = 512;
    r.sampleRate = rate;

    r.quarterTicks = 3840.0 - 2.0 * r.span;
    motion.follow (r, loop, {});
    r.quarterTicks += r.span;
    const auto before = motion.follow (r, loop, { 3840.0 - r.span, false, false });
    ASSERT_EQ (before.outcome, Outcome::continues);

    r.quarterTicks = 1920.0 + ticksPerSample;
    const auto across = motion.follow (r, loop, { 3840.0 - ticksPerSample, false, false });
    EXPECT_EQ (across.outcome, Outcome::continues);
    EXPECT_DOUBLE_EQ (across.start, 3840.0 - ticksPerSample);
    EXPECT_NEAR (across.origin, 3840.0 + ticksPerSample, 1.0e-9) << "the host's position past the loop end, where the window wraps";
}
