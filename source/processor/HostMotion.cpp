#include "processor/HostMotion.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <utility>

namespace dsg
{
    namespace
    {
        // Positions computed in double precision hours into a song lie within this share of a tick
        // of their step.
        constexpr double positionPrecisionTicks = 1.0e-3;

        // No host rounds its positions coarser than a 64th note.
        constexpr double maxRoundingTicks = 60.0;

        // A host that rounds or jitters reports positions up to this far from its motion, besides
        // its rounding step.
        constexpr double jitterSeconds = 0.003;

        // Until its speed is learnt, a host may move up to this share of a block faster or slower than
        // its tempo says (varispeed, a tempo step inside the block): of the block before, over which
        // its report drifted, or of this one.
        constexpr double speedToleranceShare = 0.25;

        // A rounding host is followed within half its step; inside that the window leans towards its
        // reports by this share of the difference, so that it does not drift there.
        constexpr double driftCorrection = 1.0 / 16.0;

        // Moves between blocks that keep off a steady motion before the host counts as rounding (of
        // any, on a grid coarser than its samples: a host that rounds to a step its blocks move
        // nearly whole steps of departs only once in many) or jittering (of the last eight). One is
        // a tempo step inside a block.
        constexpr int unsteadyMovesToRound = 2;

        // A host whose positions lie on a grid of samples no coarser than this counts them exactly.
        constexpr double sampleGridSamples = 1.5;

        // A speed is learnt only from a stretch this many times longer than what the positions'
        // uncertainty may add, and only where it departs from the speed learnt by twice that.
        constexpr double stretchPerUncertainty = 32.0;
        constexpr double departurePerUncertainty = 2.0;

        // The stretch the speed is measured over: from this many ticks to twice as many, so that a
        // host that changes its speed is followed within a few quarter notes.
        constexpr double speedStretchTicks = 4.0 * 960.0;

        constexpr double minHostSpeed = 0.5;
        constexpr double maxHostSpeed = 2.0;

        // The positions' uncertainty below which no speed is learnt: a tick of a 960-per-quarter grid,
        // which a host may round to without showing it.
        constexpr double minSpeedUncertaintyTicks = 1.0;

        // The largest length that both are whole multiples of, to within the positions' precision.
        double commonLength (double a, double b) noexcept
        {
            constexpr int maxSteps = 64;

            for (int i = 0; i < maxSteps && b > positionPrecisionTicks; ++i)
            {
                auto rest = std::fmod (a, b);

                if (b - rest <= positionPrecisionTicks)
                    rest = 0.0;

                a = b;
                b = rest;
            }

            return a;
        }

        double withPosition (double lieOn, double position) noexcept
        {
            const auto distance = std::abs (position);

            if (! (distance > positionPrecisionTicks) || ! std::isfinite (distance))
                return lieOn;

            return lieOn > 0.0 ? commonLength (lieOn, distance) : distance;
        }
    } // namespace

    //==============================================================================
    void HostMotion::Rounding::reset() noexcept
    {
        *this = {};
    }

    void HostMotion::Rounding::restart() noexcept
    {
        hasRun = false;
        hasLastMove = false;
    }

    bool HostMotion::Rounding::rounds() const noexcept
    {
        return confirmed || (departures >= unsteadyMovesToRound && positionsLieOn >= sampleGridSamples * sampleTicks);
    }

    bool HostMotion::Rounding::jitters() const noexcept
    {
        return (int) std::bitset<8> (jittered).count() >= unsteadyMovesToRound;
    }

    double HostMotion::Rounding::step() const noexcept
    {
        return rounds() ? atMost() : 0.0;
    }

    double HostMotion::Rounding::lieOn() const noexcept
    {
        return std::min (positionsLieOn, maxRoundingTicks);
    }

    double HostMotion::Rounding::atMost() const noexcept
    {
        return positionsRead >= 2 || confirmed ? lieOn() : 0.0;
    }

    void HostMotion::Rounding::read (double reported, double position, bool fresh, double span, double sampleTicksNow, double speed) noexcept
    {
        const auto elapsed = lastSpan; // the host moved the block before's span since the last report
        lastSpan = span;
        sampleTicks = sampleTicksNow;
        lastMoveDeparted = false;

        if (fresh && std::abs (reported) > positionPrecisionTicks)
        {
            positionsLieOn = withPosition (positionsLieOn, reported);
            positionsRead = std::min (positionsRead + 1, 2);
        }

        if (! hasRun)
        {
            hasRun = true;
            runPosition = position;
            runSpan = 0.0;
            runRepeats = 0;
            longestRepeatedSpan = 0.0;
            return;
        }

        runSpan += elapsed;

        if (! fresh)
        {
            ++runRepeats;
            longestRepeatedSpan = std::max (longestRepeatedSpan, elapsed);
            return;
        }

        const auto move = position - runPosition;
        const auto tolerance = sampleTicks + positionPrecisionTicks;

        if (runRepeats == 0)
        {
            // A steady motion moves in proportion to the span, whatever the blocks' sizes. A host that
            // counts whole samples keeps to it within a sample, on a grid of samples; one that rounds
            // departs from it by up to its step, on its grid; one that jitters departs further than
            // its grid (and once, so does a tempo step inside a block).
            if (hasLastMove && lastMoveSpan > 0.0 && runSpan > 0.0)
            {
                const auto ratio = runSpan / lastMoveSpan;
                const auto departure = std::abs (move - lastMove * ratio) / (1.0 + ratio);
                lastMoveDeparted = departure > tolerance;

                if (departure > positionPrecisionTicks)
                    departures = std::min (departures + 1, unsteadyMovesToRound);

                jittered = (std::uint8_t) ((jittered << 1) | (departure > tolerance + lieOn() ? 1 : 0));
            }

            hasLastMove = true;
            lastMove = move;
            lastMoveSpan = runSpan;
        }
        else
        {
            // After repeated positions: a host rounding to a step repeats its position while it moves
            // less than the step, then moves by one step, which every position lies on; it cannot
            // have stood through a block as long as the step, nor moved within one step for more than
            // two. A host that split its cycle or reported a stale position moves by the span since
            // (at its speed), one that stood by a span of its motion instead.
            if (move > positionPrecisionTicks && move <= maxRoundingTicks && std::abs (positionsLieOn - move) <= positionPrecisionTicks
                && longestRepeatedSpan + tolerance <= move && runSpan <= 2.0 * move + tolerance && std::abs (move - runSpan * speed) > tolerance)
                confirmed = true;

            hasLastMove = false;
        }

        runPosition = position;
        runSpan = 0.0;
        runRepeats = 0;
        longestRepeatedSpan = 0.0;
    }

    //==============================================================================
    void HostMotion::Pace::reset() noexcept
    {
        learnt = 1.0;
        restart();
    }

    void HostMotion::Pace::restart() noexcept
    {
        anchored = false;
        hasMidpoint = false;
    }

    void HostMotion::Pace::read (double position, double uncertainty) noexcept
    {
        if (! anchored)
        {
            anchored = true;
            anchorTicks = position;
            spanSinceAnchor = 0.0;
            return;
        }

        if (! (spanSinceAnchor >= stretchPerUncertainty * uncertainty))
            return;

        const auto moved = position - anchorTicks;

        if (std::abs (moved - learnt * spanSinceAnchor) > departurePerUncertainty * uncertainty)
            learnt = std::clamp (moved / spanSinceAnchor, minHostSpeed, maxHostSpeed);

        if (spanSinceAnchor >= 2.0 * speedStretchTicks && hasMidpoint)
        {
            anchorTicks = midpointTicks;
            spanSinceAnchor -= spanAtMidpoint;
            hasMidpoint = false;
        }
        else if (spanSinceAnchor >= speedStretchTicks && ! hasMidpoint)
        {
            hasMidpoint = true;
            midpointTicks = position;
            spanAtMidpoint = spanSinceAnchor;
        }
    }

    void HostMotion::Pace::advance (double span) noexcept
    {
        if (anchored && std::isfinite (span))
            spanSinceAnchor += span;
    }

    //==============================================================================
    void HostMotion::reset() noexcept
    {
        rounding.reset();
        pace.reset();
        following = false;
        hasLast = false;
        lastBlockSpan = 0.0;
        quartersLieOn = 0.0;
        quartersRead = 0;
        repeatedBeyondRounding = false;
        waiting = false;
        playedSinceReport = 0.0;
        held = heldBefore = 0.0;
    }

    double HostMotion::positionOf (const Report& report, bool& exact) noexcept
    {
        // Hosts round their quarter notes, but count their samples exactly: a count that agrees with
        // the quarter notes within half their rounding (read from the grid they lie on) and a tick is
        // the same position to the sample. A tempo map or a pre-roll that moved the two apart leaves the
        // quarter notes.
        if (std::abs (report.quarterTicks) > positionPrecisionTicks && std::isfinite (report.quarterTicks))
        {
            quartersLieOn = withPosition (quartersLieOn, report.quarterTicks);
            quartersRead = std::min (quartersRead + 1, 2);
        }

        exact = false;

        // A count held at zero while the quarter notes lie before it (a pre-roll, a locate before the
        // song's start) says nothing of the position.
        const auto countHeldAtZero = report.countTicks.has_value() && *report.countTicks <= 0.0 && report.quarterTicks < 0.0;

        if (report.countTicks.has_value() && std::isfinite (*report.countTicks) && ! countHeldAtZero)
        {
            // Until two quarter-note positions show their grid, they may be rounded to any step.
            const auto quartersRounding = quartersRead >= 2 ? std::min (quartersLieOn, maxRoundingTicks) : maxRoundingTicks;

            if (std::abs (*report.countTicks - report.quarterTicks) <= quartersRounding / 2.0 + 1.0)
            {
                exact = true;
                return *report.countTicks;
            }
        }

        return report.quarterTicks;
    }

    HostMotion::Difference HostMotion::differenceOf (double position, const Loop& loop, const Window& window, double near) const noexcept
    {
        const auto expected = window.next;
        Difference d { position - expected };

        if (! loop.loops)
            return d;

        // A looping host may go back to its loop start a little before or after the window does.
        const auto length = loop.end - loop.start;

        if (std::abs (expected - loop.end) <= near)
            if (const auto shifted = position - (expected - length); std::abs (shifted) < std::abs (d.ticks))
                d = { shifted, true, true };

        if (expected >= loop.start && expected - loop.start <= near)
            if (const auto shifted = position - (expected + length); std::abs (shifted) < std::abs (d.ticks))
                d = { shifted, false, true };

        return d;
    }

    HostMotion::Block HostMotion::jumpTo (double position, const Report& report) noexcept
    {
        rounding.restart();
        rounding.read (position, position, true, report.span, report.ticksPerSample, pace.learnt);
        pace.restart();
        pace.read (position, minSpeedUncertaintyTicks);
        pace.advance (report.span);

        Block block;
        block.outcome = Outcome::jumps;
        block.start = block.origin = position;
        block.end = position + report.span * pace.learnt;

        repeatedBeyondRounding = false;
        waiting = false;
        playedSinceReport = block.end - block.origin;
        held = heldBefore = 0.0;
        return block;
    }

    HostMotion::Block HostMotion::follow (const Report& report, const Loop& loop, const Window& window) noexcept
    {
        auto exact = false;
        const auto position = positionOf (report, exact);
        const auto fresh = ! hasLast || position != lastPosition;
        const auto tempoChanged = hasLast && report.bpm != lastBpm;
        const auto lastSpan = std::exchange (lastBlockSpan, report.span);
        hasLast = true;
        lastPosition = position;
        lastBpm = report.bpm;

        if (! following || ! std::isfinite (position) || ! std::isfinite (window.next))
        {
            following = true;
            return jumpTo (position, report);
        }

        const auto sampleTicks = report.ticksPerSample;
        const auto jitter = jitterSeconds * report.sampleRate * sampleTicks;
        const auto move = report.span * pace.learnt;

        // How far a continuing host's report may lie from the window: jitter, a speed not learnt yet,
        // and the rounding of the report and of where the window was placed (half a step each way at
        // worst, once the host showed its step). Further behind it by what the window played while
        // the host may have stood (a repeated position lies behind by what the window played since
        // the host first reported it), further ahead by what the window held back while the host may
        // have run on.
        auto toleranceOf = [&] (const Rounding& r)
        {
            return jitter + speedToleranceShare * std::max (report.span, lastSpan) + (exact ? 0.0 : r.lieOn() + r.step());
        };

        auto allowances = [&] (const Rounding& r)
        {
            const auto tolerance = toleranceOf (r);
            return std::pair (tolerance + (repeatedBeyondRounding || waiting || ! fresh ? playedSinceReport : 0.0), tolerance + held + heldBefore);
        };

        const auto [nearBehind, nearAhead] = allowances (rounding);
        const auto difference = differenceOf (position, loop, window, std::max (nearBehind, nearAhead));
        const auto acrossWrap = difference.acrossLoop || window.wrapped || window.wrapPending;
        const auto d = difference.ticks;

        Block block;
        block.start = window.next;
        block.wrapsAtStart = window.wrapPending;

        // A host that went back to the loop start first while the window stands at or past the loop
        // end: the window wraps at once.
        if (difference.hostWrappedFirst && window.next >= loop.end)
        {
            block.start = window.next - (loop.end - loop.start);
            block.wrapsAtStart = true;
        }

        // What this report says of the host's rounding, kept unless the block jumps. Its moves are
        // read where the report lies against the window (across the loop's wrap where the two stand
        // on either side of it), the grid on the position it reported.
        const auto framed = block.start + d;
        auto seen = rounding;

        // Where the host's loop points fall between its samples, or where its tempo changed, is no
        // speed to learn: a new stretch begins there.
        if (acrossWrap)
            seen.restart();

        if (acrossWrap || tempoChanged)
            pace.restart();

        seen.read (position, framed, fresh, report.span, sampleTicks, pace.learnt);

        // Where a continuing host's reports lie about its motion: within its step and the sample it
        // counts, or within a few milliseconds where it jitters.
        const auto jitters = ! exact && seen.jitters();
        const auto rounded = ! exact && (seen.rounds() || jitters);
        const auto step = exact ? 0.0 : seen.step();
        const auto spread = jitters ? jitter : sampleTicks;
        const auto band = step + spread;
        const auto [behind, ahead] = allowances (seen);

        if (! fresh && ! (d > band))
        {
            rounding = seen;

            // The host reports the block before's position again. Within its rounding it still moves,
            // when it moved less than a step in the block before (and a host that rounds to a step it
            // showed lies within half of it, wherever the window got to). A first repeat may be the
            // rest of a cycle the host split, when the two parts fill no more than the block it
            // prepared for: the window plays on.
            const auto roundingAtMost = exact ? 0.0 : seen.atMost();
            const auto withinRounding = lastSpan + sampleTicks <= roundingAtMost && (step > 0.0 || -d <= roundingAtMost + spread + positionPrecisionTicks);
            const auto firstRepeat = ! repeatedBeyondRounding;
            const auto splitCycle = firstRepeat && report.previousSamples + report.samples <= report.preparedSamples;

            if (withinRounding || splitCycle)
            {
                // A rounding host lies within half a step of its report: the window waits where it
                // got further ahead than that.
                block.outcome = Outcome::continues;
                block.origin = block.start + (withinRounding && step > 0.0 ? std::min (0.0, d + step / 2.0 + spread) : 0.0);
                block.end = block.origin + move;
                playedSinceReport += std::max (block.end, block.start) - block.start;
                pace.advance (report.span);

                if (! withinRounding)
                {
                    repeatedBeyondRounding = true;
                    pace.restart();
                }

                return block;
            }

            // Otherwise the host stood through the block before and rolls from where it reports, or
            // it stands, or it ran on and reports a stale position: the next new position tells. A
            // first repeat waits for the host as if it rolled from there; later ones stand still.
            // What a host that ran on is ahead by, the next block catches up with.
            block.outcome = Outcome::stands;
            block.origin = block.end = block.start;

            if (firstRepeat)
            {
                block.origin = framed;
                block.end = framed + move;
            }

            const auto next = std::max (block.start, block.end);
            repeatedBeyondRounding = true;
            playedSinceReport = next - framed;
            heldBefore = held;
            held = block.start + move - next;
            pace.restart();
            return block;
        }

        if (! (d >= -behind && d <= ahead))
            return jumpTo (position, report);

        rounding = seen;

        // An exact host, or one whose positions keep to a steady motion, places the block where it
        // says; a rounding one within half its step is followed smoothly, and from further away it
        // is placed at the nearest edge of that.
        const auto tolerance = toleranceOf (seen);
        block.outcome = d > tolerance ? Outcome::catchesUp : d < -tolerance ? Outcome::stands : Outcome::continues;
        auto placed = d;

        if (rounded)
        {
            // Hosts round to the nearest step: the host lies within half a step of its report.
            const auto nearest = step / 2.0 + spread;
            placed = std::abs (d) <= nearest ? d * driftCorrection : d - std::copysign (nearest, d);
        }

        block.origin = block.start + placed;
        block.end = block.origin + move;

        // The speed is learnt along blocks that continue one another; a wrap, a new tempo, a repeated
        // position, a catch-up or, where positions are exact, a move off the motion so far (a small
        // locate, a tempo step inside a block) begins a new stretch there.
        if (block.outcome != Outcome::continues || repeatedBeyondRounding || (seen.lastMoveDeparted && ! rounded))
            pace.restart();

        // Until two positions show the grid a host rounds to, it may round to any.
        const auto roundingAtMost = exact ? 0.0 : seen.positionsRead >= 2 ? seen.atMost() : maxRoundingTicks;
        pace.read (framed, std::max (minSpeedUncertaintyTicks, roundingAtMost + (jitters ? jitter : 0.0)));
        pace.advance (report.span);

        // A window that waits for the host stays ahead of where it reported by as much.
        repeatedBeyondRounding = false;
        waiting = block.outcome == Outcome::stands;
        playedSinceReport = std::max (std::max (block.start, block.end) - framed, 0.0);
        held = heldBefore = 0.0;
        return block;
    }
} // namespace dsg
