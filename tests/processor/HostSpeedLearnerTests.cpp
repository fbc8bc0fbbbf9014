// The speed learner fed as block processing feeds it: a playing host's position at the start of each
// block, then the block's span at the host's reported tempo (pattern ticks). Hosts that round their
// positions show their step in them and teach no speed; exact positions show none, and a host that
// moves faster than its tempo says is learnt from them.
#include <gtest/gtest.h>

#include "processor/HostPosition.h"

#include <array>
#include <cmath>
#include <functional>

using namespace dsg;

namespace
{
    constexpr double ticksPerQuarter = 960.0;

    // Block spans in ticks that change from block to block: 512 samples at 90 bpm and 44.1 kHz, a
    // sample, 8 samples, and 4,096 samples.
    constexpr std::array<double, 6> spans { 16.72, 16.72, 0.033, 16.72, 0.26, 133.75 };

    struct Host
    {
        const char* name;
        double fromTicks;
        double speed;
        std::function<double (double)> report; // the position the host reports for its true one
        double step; // what the learner reads as the host's rounding step
    };

    double roundedTo (double ticks, double step)
    {
        return std::round (ticks / step) * step;
    }

    void play (HostSpeedLearner& learner, const Host& host, int blocks)
    {
        auto position = host.fromTicks;

        for (int block = 0; block < blocks; ++block)
        {
            const auto span = spans[(size_t) block % spans.size()];
            learner.read (host.report (position));
            learner.advance (span);
            position += span * host.speed;
        }
    }
} // namespace

TEST (HostSpeedLearner, ReadsTheHostsRoundingStepAndLearnsItsSpeedOnlyBeyondIt)
{
    const auto exact = [] (double ticks)
    { return ticks; };

    const Host hosts[] {
        { "rounding to 1/96 quarter", 2400.0, 1.0, [] (double t)
          { return roundedTo (t, ticksPerQuarter / 96.0); },
          10.0 },
        { "rounding to 1/480 quarter", 0.0, 1.0, [] (double t)
          { return roundedTo (t, ticksPerQuarter / 480.0); },
          2.0 },
        { "a float three hours into a song", 21600.0 * ticksPerQuarter, 1.0, [] (double t)
          { return (double) (float) (t / ticksPerQuarter) * ticksPerQuarter; },
          ticksPerQuarter / 512.0 },
        { "exact positions", 1234.567, 1.0, exact, 0.0 },
        { "exact positions, 3% fast", 1234.567, 1.03, exact, 0.0 },
        { "exact positions, 3% slow", 1234.567, 0.97, exact, 0.0 },
    };

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        HostSpeedLearner learner;
        learner.reset();
        play (learner, host, 3000);

        EXPECT_NEAR (learner.roundingStep(), host.step, 1.0e-6);
        EXPECT_NEAR (learner.speed(), host.speed, 1.0e-4);
        EXPECT_EQ (learner.movesSteadily(), host.step == 0.0);
    }
}

TEST (HostSpeedLearner, PositionsMovingOneStepABlockTeachNoSpeedWhenTheyLieOnItAndTheirSpeedWhenTheyDoNot)
{
    // Rounding to 1/96 quarter at 60 bpm and 48 kHz: blocks of 512 samples span 10.24 ticks, and from
    // just before quarter 0 the positions move exactly 10 ticks a block for 40 blocks, as a host 2.3%
    // slow would report them. They lie on the step, so no speed is learnt from them. A host whose
    // positions lie on no such step and move the same is that slow, and is learnt within those
    // blocks.
    const auto blockSpan = 512.0 / 48000.0 * ticksPerQuarter;
    HostSpeedLearner rounding, slow;
    rounding.reset();
    slow.reset();

    for (int block = 0; block < 40; ++block)
    {
        rounding.read (roundedTo (block * blockSpan - 4.9, 10.0));
        rounding.advance (blockSpan);
        slow.read (1234.567 + block * 10.0);
        slow.advance (blockSpan);
    }

    EXPECT_EQ (rounding.speed(), 1.0);
    EXPECT_NEAR (slow.speed(), 10.0 / blockSpan, 1.0e-6);
}
