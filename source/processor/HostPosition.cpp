#include "processor/HostPosition.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Two rounded positions differ by up to a tick of a 960-per-quarter grid from the host's
        // movement: a speed that this explains is none to learn.
        constexpr double positionRoundingTicks = 1.0;

        // The stretch the speed is measured over: from this many ticks to twice as many, so that a
        // host that changes its speed is followed within a few quarter notes.
        constexpr double speedStretchTicks = 4.0 * 960.0;

        constexpr double minHostSpeed = 0.5;
        constexpr double maxHostSpeed = 2.0;
    } // namespace

    void HostSpeedLearner::reset() noexcept
    {
        learnt = 1.0;
        restart();
    }

    void HostSpeedLearner::restart() noexcept
    {
        anchored = false;
        hasMidpoint = false;
    }

    void HostSpeedLearner::read (double hostTicks) noexcept
    {
        if (! std::isfinite (hostTicks))
            return;

        if (! anchored)
        {
            anchored = true;
            anchorTicks = hostTicks;
            spanSinceAnchor = 0.0;
            return;
        }

        if (! (spanSinceAnchor > 0.0))
            return;

        const auto moved = hostTicks - anchorTicks;

        if (std::abs (moved - learnt * spanSinceAnchor) > positionRoundingTicks)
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
            spanSinceAnchor += span;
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
