/*
 * Copies the play head's optional fields one by one into a plain snapshot, so later code can read
 * the values without handling JUCE's optional types.
 */
#include "processor/HostPosition.h"

namespace dsg
{
    HostPositionSnapshot readHostPosition (juce::AudioPlayHead* playHead)
    {
        HostPositionSnapshot snapshot;

        if (playHead == nullptr)
            return snapshot;

        // JUCE allows this call only while a block is being processed, so callers are bound to the
        // audio callback.
        const auto position = playHead->getPosition();

        if (! position.hasValue())
            return snapshot;

        if (const auto bpm = position->getBpm())
        {
            snapshot.hasBpm = true;
            snapshot.bpm = *bpm;
        }

        // The condition tests presence, not value: a reported position of 0.0 still sets the flag.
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

        // No flag records this one, so a reported 4/4 and a missing signature look the same.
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
