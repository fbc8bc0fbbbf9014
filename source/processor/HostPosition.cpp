#include "processor/HostPosition.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Two positions differ from the host's movement by up to their rounding and a tick of a
        // 960-per-quarter grid: a speed that this explains is none to learn.
        constexpr double positionRoundingTicks = 1.0;

        // A speed is learnt only from a stretch this many times longer than what the rounding may
        // add, so that it is learnt closely.
        constexpr double stretchPerRounding = 16.0;

        // The stretch the speed is measured over: from this many ticks to twice as many, so that a
        // host that changes its speed is followed within a few quarter notes.
        constexpr double speedStretchTicks = 4.0 * 960.0;

        constexpr double minHostSpeed = 0.5;
        constexpr double maxHostSpeed = 2.0;

        // No host rounds its positions coarser than a 64th note.
        constexpr double maxRoundingTicks = 60.0;

        // Moves in a row that keep to a steady motion before the positions count as following one.
        constexpr int steadyMovesToFollow = 4;

        // Positions computed in double precision hours into a song lie within this share of a tick
        // of their step, and of a steady motion.
        constexpr double positionPrecisionTicks = 1.0e-3;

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
    } // namespace

    double HostSpeedLearner::roundingAtMost() const noexcept
    {
        return std::min (positionsLieOn, maxRoundingTicks);
    }

    bool HostSpeedLearner::movesSteadily() const noexcept
    {
        return ! wobbled && steadyMoves >= steadyMovesToFollow;
    }

    void HostSpeedLearner::reset() noexcept
    {
        learnt = 1.0;
        positionsLieOn = 0.0;
        wobbled = false;
        steadyMoves = 0;
        restart();
    }

    void HostSpeedLearner::restart() noexcept
    {
        anchored = false;
        hasMidpoint = false;
        hasLastMove = false;
    }

    void HostSpeedLearner::readRounding (double hostTicks) noexcept
    {
        const auto distance = std::abs (hostTicks);

        if (distance > positionPrecisionTicks)
            positionsLieOn = positionsLieOn > 0.0 ? commonLength (positionsLieOn, distance) : distance;

        if (! anchored)
            return;

        // A steady motion moves in proportion to the span, whatever the blocks' sizes; what departs
        // from that is rounding (or a host changing its speed, slowly).
        const auto move = hostTicks - lastTicks;

        if (hasLastMove && spanSinceLast > 0.0 && lastSpan > 0.0)
        {
            const auto ratio = spanSinceLast / lastSpan;

            if (std::abs (move - lastMove * ratio) / (1.0 + ratio) > positionPrecisionTicks)
                wobbled = true;
            else
                steadyMoves = std::min (steadyMoves + 1, steadyMovesToFollow); // no further: days of play would overflow it
        }

        if (spanSinceLast > 0.0)
        {
            hasLastMove = true;
            lastMove = move;
            lastSpan = spanSinceLast;
        }
    }

    void HostSpeedLearner::read (double hostTicks) noexcept
    {
        if (! std::isfinite (hostTicks))
            return;

        readRounding (hostTicks);
        lastTicks = hostTicks;
        spanSinceLast = 0.0;

        if (! anchored)
        {
            anchored = true;
            anchorTicks = hostTicks;
            spanSinceAnchor = 0.0;
            return;
        }

        const auto rounding = positionRoundingTicks + roundingAtMost();

        if (! (spanSinceAnchor >= stretchPerRounding * rounding))
            return;

        const auto moved = hostTicks - anchorTicks;

        if (std::abs (moved - learnt * spanSinceAnchor) > rounding)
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
            midpointTicks = hostTicks;
            spanAtMidpoint = spanSinceAnchor;
        }
    }

    void HostSpeedLearner::advance (double span) noexcept
    {
        if (anchored && std::isfinite (span))
        {
            spanSinceAnchor += span;
            spanSinceLast += span;
        }
    }

    HostPositionSnapshot readHostPosition (juce::AudioPlayHead* playHead)
    {
        HostPositionSnapshot snapshot;

        if (playHead == nullptr)
            return snapshot;

        const auto position = playHead->getPosition();

        if (! position.hasValue())
            return snapshot;

        if (const auto bpm = position->getBpm())
        {
            snapshot.hasBpm = true;
            snapshot.bpm = *bpm;
        }

        if (const auto ppq = position->getPpqPosition())
        {
            snapshot.hasPpqPosition = true;
            snapshot.ppqPosition = *ppq;
        }

        if (const auto samples = position->getTimeInSamples())
        {
            snapshot.hasTimeInSamples = true;
            snapshot.timeInSamples = *samples;
        }

        snapshot.isPlaying = position->getIsPlaying();

        if (const auto signature = position->getTimeSignature())
        {
            snapshot.timeSigNumerator = signature->numerator;
            snapshot.timeSigDenominator = signature->denominator;
        }

        // A loop counts only with both of its ends.
        if (const auto loop = position->getLoopPoints(); position->getIsLooping() && loop.hasValue())
        {
            snapshot.isLooping = true;
            snapshot.loopStartPpq = loop->ppqStart;
            snapshot.loopEndPpq = loop->ppqEnd;
        }

        return snapshot;
    }
} // namespace dsg
