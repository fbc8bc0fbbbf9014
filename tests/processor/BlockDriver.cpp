/*
 * Plays a processor offline against a simulated host transport and records what comes out. Each
 * block works out the position the host would report, with latency, stalls and stale repeats
 * applied, puts it into the fake play head, calls processBlock, then checks and stores the MIDI
 * and audio. Only after that does the transport move on. `hostPpq` is its true position and
 * `samplesRun` dates the records; both still hold the block's start while it is processed.
 */
#include "processor/BlockDriver.h"

#include "processor/ParameterIds.h"

#include <cmath>
#include <map>

namespace dsg::test
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
    {
        // Fields left empty stay unset in the PositionInfo, so the processor sees a host that does
        // not supply them, not a zero.
        PositionInfo info;
        info.setIsPlaying (playing);

        if (bpm.has_value())
            info.setBpm (*bpm);

        if (ppq.has_value())
            info.setPpqPosition (*ppq);

        if (timeInSamples.has_value())
            info.setTimeInSamples (*timeInSamples);

        if (loop.has_value())
        {
            info.setIsLooping (true);
            info.setLoopPoints (*loop);
        }

        return info;
    }

    BlockDriver::BlockDriver (DustgrooveGeneratorAudioProcessor& processorToDrive, double sampleRateToUse, int maxBlockSize)
        : processor (processorToDrive)
        , sampleRate (sampleRateToUse)
        , maxBlock (maxBlockSize)
    {
        // A new instance draws its tempo from its substyle; the runs play the processor at the host's tempo.
        processor.setParameterValue (ParamIDs::bpm, (float) hostBpm);
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    void BlockDriver::startHost (double atPpq)
    {
        head.playing = true;
        hostPpq = onTransportGrid (atPpq);
        // Without this the first block of a start that already stands would look like a change and
        // add a second point.
        standingBefore = positionStands;
        addTimelinePoint (samplesRun, pluginPosition (hostPpq), true);
    }

    void BlockDriver::stopHost()
    {
        head.playing = false;
    }

    void BlockDriver::jumpHost (double toPpq)
    {
        hostPpq = onTransportGrid (toPpq);
        addTimelinePoint (samplesRun, pluginPosition (hostPpq), true);
    }

    void BlockDriver::addTimelinePoint (std::int64_t sample, double quarter, bool landing)
    {
        const auto stands = positionStands || stallsNow;
        timeline.push_back ({ sample, quarter, stands ? 0.0 : quartersPerSampleAt (sample), landing });
    }

    double BlockDriver::bpmAt (std::int64_t sample) const
    {
        return tempoStep.has_value() && sample >= tempoStep->sample ? tempoStep->bpm : hostBpm;
    }

    double BlockDriver::quartersPerSampleAt (std::int64_t sample) const
    {
        // At 90 bpm and 48 kHz this is 1.5 / 48000, or 1/32000 of a quarter note per sample.
        // `speed` scales the movement only; the reported tempo stays at bpmAt.
        return bpmAt (sample) / 60.0 / sampleRate * speed;
    }

    double BlockDriver::pluginPosition (double ppq) const
    {
        auto reported = ppq + latencySamples * quartersPerSampleAt (samplesRun);

        // With a loop from 0 to 4, a transport at 3.99 and 640 samples of latency at 1/32000 give
        // 4.01, reported as 0.01. The 1.0e-9 lets a sum that rounding left just short of the end
        // count as reaching it.
        if (hostLoop.has_value())
            if (const auto loop = transportLoop(); ppq < loop.ppqEnd && reported >= loop.ppqEnd - 1.0e-9)
                reported -= loop.ppqEnd - loop.ppqStart;

        return reported;
    }

    double BlockDriver::onTransportGrid (double ppq) const
    {
        const auto samplesPerQuarter = 60.0 / hostBpm * sampleRate;
        // At 32000 samples per quarter, 0.33334 is sample 10666.88 and becomes 10666. The 1.0e-6
        // keeps a product that came out a hair low from losing a full sample.
        return wholeSamples ? std::floor (ppq * samplesPerQuarter + 1.0e-6) / samplesPerQuarter : ppq;
    }

    juce::AudioPlayHead::LoopPoints BlockDriver::transportLoop() const
    {
        return { onTransportGrid (hostLoop->ppqStart), onTransportGrid (hostLoop->ppqEnd) };
    }

    void BlockDriver::run (std::int64_t numSamples, int blockSize)
    {
        run (numSamples, [blockSize] (std::int64_t)
             { return blockSize; });
    }

    void BlockDriver::run (std::int64_t numSamples, const std::function<int (std::int64_t)>& nextBlockSize)
    {
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midiBuffer;

        for (std::int64_t left_ = numSamples; left_ > 0;)
        {
            // nextBlockSize must return at least 1: `left_` shrinks by n, so a zero would repeat
            // forever.
            const auto n = (int) std::min<std::int64_t> ({ (std::int64_t) nextBlockSize (left_), left_, (std::int64_t) maxBlock });
            const auto quartersPerSample = quartersPerSampleAt (samplesRun);
            auto first = remainderSamples > 0 && n > remainderSamples ? n - remainderSamples : n;

            // Ends the first part at the loop end: 0.01 quarters away at 1/32000 per sample makes
            // it 320 samples. The 1.0e-6 stops rounding noise from adding one more, and max keeps
            // the part from being empty.
            if (splitAtLoopEnd && hostLoop.has_value() && head.playing && ! positionStands && hostPpq < transportLoop().ppqEnd)
                first = std::min (first, std::max (1, (int) std::ceil ((transportLoop().ppqEnd - hostPpq) / quartersPerSample - 1.0e-6)));

            const auto reportedFrom = hostPpq;
            processOneBlock (buffer, midiBuffer, first, reportedFrom);

            if (first < n)
                processOneBlock (buffer, midiBuffer, n - first, splitRepeatsPosition ? reportedFrom : hostPpq);

            left_ -= n;
        }
    }

    void BlockDriver::processOneBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiBuffer, int n, double reportedFrom)
    {
        buffer.setSize (2, n, false, false, true);

        const auto quartersPerSample = quartersPerSampleAt (samplesRun);
        const auto truePosition = pluginPosition (reportedFrom);
        auto reported = truePosition;
        // Counts from 1 and counts both parts of a split block, so a setting of 3 hits the third,
        // sixth and ninth calls.
        ++blocksReported;

        // A stall: the transport stands through this block, which reports where it stands.
        stallsNow = head.playing && stallEvery > 0 && blocksReported % stallEvery == 0;

        if (const auto stands = head.playing && (positionStands || stallsNow); stands != standingBefore && head.playing)
            addTimelinePoint (samplesRun, truePosition, false);

        standingBefore = head.playing && (positionStands || stallsNow);

        if (staleEvery > 0 && blocksReported % staleEvery == 0)
        {
            staleFrom = lastReported;
            staleLeft = std::max (staleRun, 1);
        }
        else if (staleAfterWrap && staleLeft == 0 && hostLoop.has_value() && truePosition < lastReported)
        {
            // A position below the previous block's counts as the wrap, so with a loop set a jump
            // backwards does too.
            staleFrom = lastReported;
            staleLeft = 1;
        }

        if (staleLeft > 0)
        {
            reported = staleFrom;
            --staleLeft;
        }

        lastReported = truePosition;

        const auto bpm = bpmAt (samplesRun);
        head.bpm = reportPosition ? std::optional<double> (bpm) : std::nullopt;
        head.ppq = reportPosition ? std::optional<double> (reportedPpq ? reportedPpq (reported) : reported) : std::nullopt;
        head.loop = reportPosition ? hostLoop : std::nullopt;
        // Two quarters at 90 bpm and 48 kHz give 64000 samples. The whole position is converted at
        // the current tempo, before the offset is added.
        head.timeInSamples = reportPosition && reportSamples ? std::optional<juce::int64> (std::max<juce::int64> (0, std::llround (reported * 60.0 / bpm * sampleRate) + reportedSampleOffset))
                                                             : std::nullopt;

        processor.processBlock (buffer, midiBuffer);

        int previous = 0;
        std::map<int, int> onsAtPrevious; // note-ons at the sample of the previous event, by note

        for (const auto metadata : midiBuffer)
        {
            const auto message = metadata.getMessage();
            const auto at = metadata.samplePosition;

            if (at < 0 || at >= n || at < previous)
                blockFaults.add ("event at " + juce::String (at) + " in a block of " + juce::String (n) + " after one at " + juce::String (previous));

            // Cleared only when the sample changes, so an off is flagged when an on of the same
            // note came earlier at that very sample.
            if (at != previous)
                onsAtPrevious.clear();

            previous = at;

            if (! message.isNoteOnOrOff())
                continue;

            if (message.isNoteOn())
                ++onsAtPrevious[message.getNoteNumber()];
            else if (onsAtPrevious[message.getNoteNumber()] > 0)
                blockFaults.add ("note-off of " + juce::String (message.getNoteNumber()) + " after its note-on at " + juce::String (samplesRun + at));

            // hostPpq has not moved yet, so this counts from the block's true start, even when the
            // play head reported a stale position.
            midi.push_back ({ samplesRun + at, message.isNoteOn(), message.getNoteNumber(), hostPpq + at * quartersPerSample });
        }

        for (int s = 0; s < n; ++s)
        {
            if (buffer.getSample (0, s) != 0.0f)
                sounding.push_back (samplesRun + s);

            if (keepAudio)
            {
                left.push_back (buffer.getSample (0, s));
                right.push_back (buffer.getSample (1, s));
            }
        }

        // Must come before samplesRun grows: advanceHost takes samplesRun as the first sample of
        // the block just played.
        advanceHost (n);
        samplesRun += n;
    }

    void BlockDriver::advanceHost (int n)
    {
        if (! head.playing || positionStands || stallsNow)
            return;

        // The transport moves at one tempo up to a tempo step inside the block, at the next after it.
        auto move = [this] (std::int64_t from, std::int64_t count)
        {
            const auto quartersPerSample = quartersPerSampleAt (from);
            const auto before = hostPpq;
            hostPpq = onWholeSample (hostPpq + (double) count * quartersPerSample);

            if (! hostLoop.has_value())
                return;

            // Wraps at most once per call, so the loop has to be longer than the stretch moved.
            if (const auto loop = transportLoop(); before < loop.ppqEnd && hostPpq >= loop.ppqEnd - 1.0e-9)
            {
                wraps.push_back (from + (std::int64_t) std::ceil ((loop.ppqEnd - before) / quartersPerSample - 1.0e-6));

                if (! timeline.empty())
                    timeline.back().endQuarter = loop.ppqEnd;

                // Subtracts the loop length instead of setting the start, which keeps the
                // overshoot: 4.01 in a loop from 0 to 4 becomes 0.01.
                hostPpq = onWholeSample (hostPpq - (loop.ppqEnd - loop.ppqStart));
                // The plug-in meets the wrap latencySamples early: a wrap at sample 10000 with 640
                // of latency is entered at 9360.
                addTimelinePoint (wraps.back() - latencySamples, loop.ppqStart, false);
            }
        };

        // A step at sample 1100 splits a block of 512 from 1024 into 76 samples at the old tempo
        // and 436 at the new.
        if (tempoStep.has_value() && tempoStep->sample > samplesRun && tempoStep->sample < samplesRun + n)
        {
            const auto first = tempoStep->sample - samplesRun;
            move (samplesRun, first);
            addTimelinePoint (tempoStep->sample, pluginPosition (hostPpq), false);
            move (tempoStep->sample, n - first);
            return;
        }

        move (samplesRun, n);
    }

    double BlockDriver::onWholeSample (double ppq) const
    {
        // A transport that counts whole samples stays on them, however many blocks its position adds up.
        const auto samplesPerQuarter = 60.0 / bpmAt (samplesRun) * sampleRate;
        // Rounds to the nearest sample, unlike onTransportGrid, since the error of a sum can lie
        // on either side.
        return wholeSamples ? std::round (ppq * samplesPerQuarter) / samplesPerQuarter : ppq;
    }

    void BlockDriver::reprepare (double newSampleRate, int newMaxBlockSize)
    {
        sampleRate = newSampleRate;
        maxBlock = newMaxBlockSize;
        processor.releaseResources();
        processor.prepareToPlay (sampleRate, maxBlock);
    }
} // namespace dsg::test
