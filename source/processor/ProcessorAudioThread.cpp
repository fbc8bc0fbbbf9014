#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "processor/ParameterLayout.h"
#include "processor/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float maxMasterVolume = 1.5f;
        constexpr int midiReserveBytes = 8192; // room for a dense block of events plus a full flush
        constexpr int midiChannel = 1;

        // Groove and tempo moves smaller than these do not count as moves.
        constexpr float swingTolerance = 0.05f;
        constexpr float amountTolerance = 0.005f;
        constexpr float tempoTolerance = 0.01f;

        // A playing host's position that lies within this time of where the previous block's window
        // ended continues it: hosts round their positions (to 1/1920 quarter note and coarser) and
        // some jitter. Further away, the host has jumped.
        constexpr double hostPositionToleranceSeconds = 0.003;

        // A host may also move faster or slower than the tempo it reports (varispeed): until the window
        // has learnt the host's speed it may fall behind or run ahead by up to this share of a block.
        constexpr double hostSpeedToleranceShare = 0.25;

        // A playing host whose reported position has not moved over blocks this long (in quarter notes;
        // two ticks of a coarse 960-per-quarter grid) stands still, as during a pre-roll.
        constexpr double standingSpanQuarters = 2.0 / 960.0;

        // The window follows a host that drifts from it (a tempo ramp, a rounded tempo) by this share of
        // the difference per block, ignoring differences below half a sample, and learns the host's own
        // speed from the difference that remains, at this share of it per block.
        constexpr double driftCorrection = 1.0 / 16.0;
        constexpr double driftDeadbandSamples = 0.5;
        constexpr double speedLearning = 1.0 / 128.0;
        constexpr double minHostSpeed = 0.5;
        constexpr double maxHostSpeed = 2.0;

        // The host's tempo against the pattern's is believed within these bounds.
        constexpr double maxTempoRatio = 16.0;

        // A host loop shorter than a block is followed through at most this many wraps per block.
        constexpr int maxWrapsPerBlock = 64;

        // The sample of a block at which a pattern time falls, given the pattern time at the block's
        // first sample and the block samples per pattern sample. A time that lands within rounding
        // error below a whole sample counts as on it.
        int blockOffsetOf (double time, double origin, double scale, int numSamples) noexcept
        {
            constexpr double roundingError = 1.0e-6;
            const auto offset = std::floor ((time - origin) * scale + roundingError);
            return (int) std::clamp (offset, 0.0, (double) (numSamples - 1));
        }

        // One pass of the loop inside a block's window: the whole loop times [first, end) it covers and
        // where they fall in the block.
        struct LoopPass
        {
            std::int64_t first = 0;
            std::int64_t end = 0;
            double origin = 0.0; // the loop time at the block's first sample, in this pass's terms
            double scale = 1.0; // block samples per pattern sample
            int numSamples = 0;
            bool atLoopStart = false; // the pass begins at loop time 0

            int offsetOf (double loopTime) const noexcept { return blockOffsetOf (loopTime, origin, scale, numSamples); }
        };

        // Calls fn for each pass of the loop that the stretch [start, end) of a window crosses; `origin`
        // is the window time at the block's first sample in the stretch's terms. Pass k covers the
        // absolute positions [k * loop, (k + 1) * loop); neighbouring windows compute their shared
        // border the same way, so an event falls into exactly one of them. The loop length may have a
        // fraction: passes anchored at the host's quarter notes must not drift from them. No pass
        // reaches `eventLimit`, the sample of the loop's end tick: events there or later belong to a
        // longer loop whose trim is on its way, and within the fraction they would sound again just
        // before the loop start.
        template <typename Fn>
        void forEachLoopPass (double start, double end, double origin, double scale, double loop, std::int64_t eventLimit, int numSamples, Fn&& fn)
        {
            if (! (end > start) || ! (loop > 0.0) || numSamples <= 0)
                return;

            const auto firstPass = (std::int64_t) std::floor (start / loop);
            const auto lastPass = (std::int64_t) std::ceil (end / loop) - 1;

            for (auto k = firstPass; k <= lastPass; ++k)
            {
                const auto passStart = (double) k * loop;
                const auto from = std::max (start, passStart) - passStart;
                const auto to = std::min (end, passStart + loop) - passStart;

                if (! (to > from))
                    continue;

                LoopPass pass;
                pass.first = (std::int64_t) std::ceil (from);
                pass.end = std::min ((std::int64_t) std::ceil (to), eventLimit);
                pass.origin = origin - passStart;
                pass.scale = scale;
                pass.numSamples = numSamples;
                pass.atLoopStart = from == 0.0;
                fn (pass);
            }
        }

        // Calls stretch (from, to, origin) for each stretch of the window between the host's loop wraps
        // and wrap (block offset) at each wrap, in block order; returns where the next window begins.
        template <typename Window, typename StretchFn, typename WrapFn>
        double forEachWindowStretch (const Window& window, int numSamples, StretchFn&& stretch, WrapFn&& wrap)
        {
            const auto length = window.end - window.start;
            const auto scale = length > 0.0 ? numSamples / length : 1.0;
            auto from = window.start;
            auto origin = window.start;
            auto remaining = length;

            if (window.wrapsAtStart)
                wrap (0);

            for (int wraps = 0; window.hostLoops && from < window.hostLoopEnd && from + remaining > window.hostLoopEnd && wraps < maxWrapsPerBlock; ++wraps)
            {
                stretch (from, window.hostLoopEnd, origin, scale);
                wrap (blockOffsetOf (window.hostLoopEnd, origin, scale, numSamples));

                // The loop start sounds at the block sample where the loop end would have.
                remaining -= window.hostLoopEnd - from;
                origin = window.hostLoopStart - (window.hostLoopEnd - origin);
                from = window.hostLoopStart;
            }

            stretch (from, from + remaining, origin, scale);
            return from + remaining;
        }

        float pitchRatioForLaneNote (int laneType, int note) noexcept
        {
            const auto* info = getLaneTypeInfo (laneType);
            const auto defaultNote = info != nullptr ? info->defaultMidiNote : 36;
            return std::pow (2.0f, (float) (std::clamp (note, 0, 127) - defaultNote) / 12.0f);
        }

        // The first event of a sequence sorted by time whose time is at or after `time`.
        juce::MidiMessageSequence::MidiEventHolder* const* firstMidiEventAtOrAfter (const juce::MidiMessageSequence& sequence, std::int64_t time) noexcept
        {
            return std::lower_bound (sequence.begin(), sequence.end(), time, [] (const juce::MidiMessageSequence::MidiEventHolder* e, std::int64_t t)
                                     { return (std::int64_t) e->message.getTimeStamp() < t; });
        }

        // True when some lane has notes or a baseline but no stored settings, so that
        // PatternProject::ensurePerformanceBase would change it. Allocates nothing.
        bool lacksPerformanceBase (const PatternProject& project) noexcept
        {
            for (const auto& track : project.tracks)
            {
                const auto hasNotes = track.type == LaneType::Sub808 ? ! track.sub808Notes.empty() || ! track.sub808BaseNotes.empty()
                                                                     : ! track.notes.empty() || ! track.baseNotes.empty();
                if (hasNotes && ! track.hasPerformanceBase)
                    return true;
            }

            return false;
        }
    } // namespace

    void DustgrooveGeneratorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;

        buffer.clear();
        midi.clear();
        midi.ensureSize (midiReserveBytes);

        const auto numSamples = buffer.getNumSamples();
        const auto host = readHostPosition (getPlayHead());
        const auto snapshot = readSettingsSnapshot (host);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            followHostTransport (host, snapshot);
        }

        const std::lock_guard<std::mutex> lock (projectMutex);
        const auto loopLength = loopLengthSamples();

        // Nothing can play; notes still sounding are closed.
        if (loopLength <= 0)
        {
            closeSoundingMidiNotes (midi, 0, true);
            return;
        }

        const auto transport = makeBlockTransport (host, snapshot);
        const auto useStrips = needsStripPath();
        const auto window = advancePatternWindow (host, loopLength, numSamples);

        // Voices that play the host's position start afresh where it jumped, like at a start.
        if (window.restarted && voicesFollowHost (window))
            voicePool.reset();

        playPreviewNotes();
        writeMidiOutput (midi, window, loopLength, numSamples);

        if (previewPlaying)
            scheduleVoices (window, loopLength, numSamples);

        renderBlock (buffer, useStrips, transport);
        spectrumAnalyser.pushBlock (buffer, currentSampleRate);
    }

    void DustgrooveGeneratorAudioProcessor::followHostTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) noexcept
    {
        const auto startEdge = playWithHost && host.isPlaying && ! hostWasPlaying;
        const auto stopEdge = playWithHost && ! host.isPlaying && hostWasPlaying;
        hostWasPlaying = host.isPlaying;
        hostPosition = host;

        applySettingsSnapshot (snapshot);

        if (startEdge)
        {
            // Without any backbone samples the folders are read again, on the message thread; the block
            // plays whatever is loaded meanwhile.
            if (! sampleBank.hasSamples (LaneType::Kick) && ! sampleBank.hasSamples (LaneType::Snare) && ! sampleBank.hasSamples (LaneType::HiHat))
                rescanRequested.store (true);

            retimePlayback();
            previewPlaying = true;

            if (host.hasPpqPosition && snapshot.bpm > 0.0f)
                playPosition = std::llround (host.ppqPosition * (60.0 / snapshot.bpm * currentSampleRate));
            else
                updatePlaybackStart();

            voicePool.reset();
        }
        else if (stopEdge)
        {
            previewPlaying = false;
            voicePool.reset();
        }
    }

    bool DustgrooveGeneratorAudioProcessor::grooveMacrosMoved (const GenerationSettings& a, const GenerationSettings& b) noexcept
    {
        return std::abs (a.swingPercent - b.swingPercent) > swingTolerance
               || std::abs (a.velocityAmount - b.velocityAmount) > amountTolerance
               || std::abs (a.timingAmount - b.timingAmount) > amountTolerance
               || std::abs (a.humanizeAmount - b.humanizeAmount) > amountTolerance
               || std::abs (a.densityAmount - b.densityAmount) > amountTolerance;
    }

    void DustgrooveGeneratorAudioProcessor::applySettingsSnapshot (const GenerationSettings& snapshot) noexcept
    {
        const auto& current = project.settings;

        const auto macrosMoved = grooveMacrosMoved (snapshot, current);

        const auto tempoChanged = snapshot.syncDawTempo != current.syncDawTempo || std::abs (snapshot.bpm - current.bpm) > tempoTolerance;
        const auto barsChanged = snapshot.bars != current.bars;

        project.settings = snapshot;

        // Lanes without stored settings, re-shaping and trimming allocate: the message thread does them
        // and rebuilds. Until then the current events keep playing.
        if (lacksPerformanceBase (project))
            performanceBaseRequested.store (true);

        if (macrosMoved)
            reshapeRequested.store (true);

        if (barsChanged)
            barsChangeRequested.store (true);

        if (tempoChanged)
            retimePlayback();
    }

    BlockTransportInfo DustgrooveGeneratorAudioProcessor::makeBlockTransport (const HostPositionSnapshot& host, const GenerationSettings& snapshot) const noexcept
    {
        BlockTransportInfo transport;
        transport.bpm = snapshot.bpm > 0.0f ? (double) snapshot.bpm : 120.0;
        transport.samplePosition = renderedSamples;

        if (host.hasPpqPosition)
            transport.samplePosition = std::llround (host.ppqPosition * 60.0 / std::max ((double) snapshot.bpm, 1.0) * currentSampleRate);

        const auto samplesPerQuarter = 60.0 / transport.bpm * currentSampleRate;

        if (host.hasPpqPosition && host.ppqPosition >= 0.0)
            transport.ppqPosition = host.ppqPosition;
        else
            transport.ppqPosition = samplesPerQuarter > 0.0 ? (double) transport.samplePosition / samplesPerQuarter : 0.0;

        return transport;
    }

    DustgrooveGeneratorAudioProcessor::PatternWindow DustgrooveGeneratorAudioProcessor::advancePatternWindow (const HostPositionSnapshot& host, std::int64_t loopLength, int numSamples) noexcept
    {
        PatternWindow window;
        window.followsHost = host.hasPpqPosition && host.isPlaying && std::isfinite (host.ppqPosition);
        window.running = window.followsHost || previewPlaying;

        // Anchored at the host, the loop keeps the fraction of a sample that the whole-sample length
        // drops, or the pattern would drift from the host's quarter notes by up to a sample per pass.
        window.loopLength = window.followsHost ? ticksToSampleTime (loopLengthTicks(), project.settings.bpm, currentSampleRate) : (double) loopLength;

        const auto bpm = std::max ((double) project.settings.bpm, 1.0);
        const auto samplesPerQuarter = 60.0 / bpm * currentSampleRate;
        const auto following = windowWasRunning && windowFollowedHost;
        auto continues = false;

        if (window.followsHost)
        {
            // Pattern samples that pass per block sample: the host moves through the pattern at its
            // own tempo, whatever the pattern's tempo is.
            const auto hostRate = host.hasBpm && std::isfinite (host.bpm) && host.bpm > 0.0 ? host.bpm / bpm : 1.0;
            const auto rate = std::clamp (hostRate, 1.0 / maxTempoRatio, maxTempoRatio);
            const auto hostStart = host.ppqPosition * samplesPerQuarter;
            const auto span = numSamples * rate;

            const auto loopStart = host.loopStartPpq * samplesPerQuarter;
            const auto loopEnd = host.loopEndPpq * samplesPerQuarter;
            window.hostLoops = host.isLooping && std::isfinite (loopStart) && std::isfinite (loopEnd) && loopEnd - loopStart >= 1.0;
            window.hostLoopStart = loopStart;
            window.hostLoopEnd = loopEnd;

            // A position repeated once continues the samples already played: a host that splits a
            // cycle hands the remainder with the position of its first part. One that stays longer
            // stands still, as during a pre-roll.
            const auto repeated = following && host.ppqPosition == windowHostPpq;
            hostPositionRepeats = repeated ? hostPositionRepeats + 1 : 0;
            spanAtHostPosition = repeated ? spanAtHostPosition : 0.0;
            const auto standing = hostPositionRepeats > 1 && spanAtHostPosition >= standingSpanQuarters * samplesPerQuarter;

            if (! following)
                hostSpeed = 1.0;

            if (following && ! standing)
            {
                // Where the previous window ended, at the current tempo.
                const auto expected = windowNextStart * (windowBpm / bpm);

                if (repeated)
                {
                    window.start = expected;
                    window.end = expected + span * hostSpeed;
                    window.wrapsAtStart = windowWrapPending;
                    continues = true;
                }
                else
                {
                    continues = continueHostWindow (window, hostStart, expected, span, rate);
                }
            }

            // A start, a jump or a standing transport: the block plays from the host's position (a
            // standing one again in every block, so that whichever block really starts the roll plays
            // the notes at its position).
            if (! continues)
            {
                window.start = std::round (hostStart);
                window.end = window.start + span * hostSpeed;
            }

            spanAtHostPosition += window.end - window.start;
            windowHostPpq = host.ppqPosition;
        }
        else if (window.running)
        {
            window.start = (double) renderedSamples;
            window.end = window.start + numSamples;
            continues = windowWasRunning && ! windowFollowedHost && window.start == windowNextStart && bpm == windowBpm;
        }

        window.end = std::max (window.end, window.start);
        window.restarted = ! continues;

        windowWasRunning = window.running;
        windowFollowedHost = window.followsHost;

        // A window that ends right on the host's loop end is followed by one that wraps at its start.
        const auto next = forEachWindowStretch (
            window, numSamples, [] (double, double, double, double) {}, [] (int) {});
        windowWrapPending = window.hostLoops && window.start < window.hostLoopEnd && next == window.hostLoopEnd;
        windowNextStart = windowWrapPending ? window.hostLoopStart : next;
        windowBpm = bpm;
        return window;
    }

    bool DustgrooveGeneratorAudioProcessor::continueHostWindow (PatternWindow& window, double hostStart, double expected, double span, double rate) noexcept
    {
        auto difference = hostStart - expected;
        auto start = expected;
        window.wrapsAtStart = windowWrapPending;

        // A looping host may go back to its loop start a little before or after the window does. When
        // it went first, the window wraps where it reaches the loop end, or at once when it is there.
        if (window.hostLoops)
        {
            const auto loopLength = window.hostLoopEnd - window.hostLoopStart;
            auto hostWrappedFirst = false;

            for (const auto shift : { -loopLength, loopLength })
            {
                if (const auto shifted = hostStart - (expected + shift); std::abs (shifted) < std::abs (difference))
                {
                    difference = shifted;
                    hostWrappedFirst = shift < 0.0;
                }
            }

            if (hostWrappedFirst && expected >= window.hostLoopEnd)
            {
                start = expected - loopLength;
                window.wrapsAtStart = true;
            }
        }

        const auto tolerance = hostPositionToleranceSeconds * currentSampleRate * rate + span * hostSpeedToleranceShare;

        if (! (std::abs (difference) <= tolerance))
        {
            window.wrapsAtStart = false;
            return false;
        }

        window.start = start;
        window.end = start + span * hostSpeed;

        if (std::abs (difference) > driftDeadbandSamples)
        {
            window.end += difference * driftCorrection;
            hostSpeed = std::clamp (hostSpeed + difference * speedLearning / span, minHostSpeed, maxHostSpeed);
        }

        return true;
    }

    bool DustgrooveGeneratorAudioProcessor::loopRangePlaybackActive() const noexcept
    {
        const auto& loop = project.previewLoop;
        return project.previewPlaybackMode == 1 && loop.has_value() && loop->endTick > loop->startTick;
    }

    bool DustgrooveGeneratorAudioProcessor::voicesFollowHost (const PatternWindow& window) const noexcept
    {
        // While playback follows a playing host, the voices take their position from the host in every
        // block, as the MIDI does, so sound and MIDI never drift apart. The loop-range preview keeps
        // its own position.
        return previewPlaying && playWithHost && window.followsHost && ! loopRangePlaybackActive();
    }

    void DustgrooveGeneratorAudioProcessor::playPreviewNotes() noexcept
    {
        for (const auto& request : previewNoteQueue)
        {
            VoiceTriggerParams params;
            params.pitchRatio = pitchRatioForLaneNote (request.laneKind, request.note);

            if (request.laneKind == LaneType::Sub808)
            {
                if (const auto* track = project.firstTrackOfType (LaneType::Sub808))
                {
                    const auto& voice = track->sub808Settings;
                    params.mono = voice.mono;
                    params.cutItself = voice.cutItself;
                    params.legato = voice.overlapMode == Sub808OverlapMode::Legato;
                    params.glide = voice.overlapMode == Sub808OverlapMode::Glide;
                    params.glideSamples = (int) (voice.glideTimeMs / 1000.0 * currentSampleRate);
                }
            }

            if (request.lengthTicks > 0)
                params.lengthSamples = std::max<std::int64_t> (1, ticksToSamples (request.lengthTicks));

            const auto gain = std::clamp ((float) request.velocity / 127.0f, 0.0f, 1.0f);
            voicePool.trigger (request.laneKind, gain, 0, sampleBank, params);
        }

        previewNoteQueue.clear();
    }

    void DustgrooveGeneratorAudioProcessor::writeMidiOutput (juce::MidiBuffer& midi, const PatternWindow& window, std::int64_t loopLength, int numSamples) noexcept
    {
        // Pattern MIDI goes out while the host plays (anchored at its position) or while the preview
        // plays (anchored at the sample counter). A stopped host's position stands still, so it is
        // not a reason to send the same events again in every block.
        const auto bars = project.settings.bars;
        const auto eventsKept = playbackVersion == midiPlaybackVersion && bars == midiBars;
        midiPlaybackVersion = playbackVersion;
        midiBars = bars;

        // Stop, jump, new loop length or new events: the notes still sounding are closed first.
        closedInThisBlock.fill (false);

        if (window.restarted || ! eventsKept)
            closeSoundingMidiNotes (midi, 0, true);

        if (! window.running)
            return;

        auto send = [this, &midi, numSamples] (const juce::MidiMessage& message, int offset)
        {
            const auto note = message.getNoteNumber();
            auto& count = soundingMidiNotes[(size_t) note];

            if (message.isNoteOn())
            {
                if (count > 0)
                    return; // never started twice

                // A note closed at the block's start and started again there goes one sample later, so
                // that no host reads the two at one instant the wrong way round.
                if (offset == 0 && closedInThisBlock[(size_t) note] && numSamples > 1)
                    offset = 1;

                ++count;
            }
            else if (count > 0)
            {
                --count;
            }
            else
            {
                return; // already closed by a flush
            }

            midi.addEvent (message, offset);
        };

        auto sendPass = [this, &send, loopLength] (const LoopPass& pass)
        {
            // Note-offs at or past the loop end close their notes where the next pass begins. (Past
            // the end lie only the events of a longer loop whose trim is on its way.)
            if (pass.atLoopStart)
            {
                const auto offset = pass.offsetOf (0.0);

                for (auto it = firstMidiEventAtOrAfter (midiOutSequence, loopLength); it != midiOutSequence.end(); ++it)
                    if ((*it)->message.isNoteOff())
                        send ((*it)->message, offset);
            }

            for (auto it = firstMidiEventAtOrAfter (midiOutSequence, pass.first); it != midiOutSequence.end(); ++it)
            {
                const auto time = (std::int64_t) (*it)->message.getTimeStamp();

                if (time >= pass.end)
                    break;

                send ((*it)->message, pass.offsetOf ((double) time));
            }
        };

        // Where the host goes back to its loop start, the notes still sounding end; the loop start's
        // notes follow at the same sample.
        forEachWindowStretch (
            window, numSamples, [&] (double from, double to, double origin, double scale)
            { forEachLoopPass (from, to, origin, scale, window.loopLength, loopLength, numSamples, sendPass); },
            [this, &midi] (int offset)
            { closeSoundingMidiNotes (midi, offset, false); });
    }

    void DustgrooveGeneratorAudioProcessor::closeSoundingMidiNotes (juce::MidiBuffer& midi, int offset, bool restart) noexcept
    {
        for (int note = 0; note < (int) soundingMidiNotes.size(); ++note)
        {
            if (soundingMidiNotes[(size_t) note] == 0)
                continue;

            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, note, (juce::uint8) 0), offset);
            soundingMidiNotes[(size_t) note] = 0;
            closedInThisBlock[(size_t) note] = restart;
        }
    }

    void DustgrooveGeneratorAudioProcessor::scheduleVoices (const PatternWindow& window, std::int64_t loopLength, int numSamples) noexcept
    {
        if (loopRangePlaybackActive())
        {
            const auto rangeStart = ticksToSamples (project.previewLoop->startTick);
            const auto rangeEnd = ticksToSamples (project.previewLoop->endTick);

            if (rangeEnd <= rangeStart)
                return;

            auto pos = playPosition;

            if (pos < rangeStart || pos >= rangeEnd)
                pos = rangeStart;

            std::int64_t remaining = numSamples;
            std::int64_t done = 0;

            while (remaining > 0)
            {
                pos = std::clamp (pos, rangeStart, rangeEnd - 1);
                const auto chunk = std::min (rangeEnd - pos, remaining);

                triggerEventsInRange (pos, pos + chunk, (double) (pos - done), 1.0, numSamples);

                remaining -= chunk;
                done += chunk;
                pos += chunk;

                if (pos >= rangeEnd)
                    pos = rangeStart;
            }

            playPosition = pos;
            return;
        }

        if (voicesFollowHost (window))
        {
            playPosition = std::llround (windowNextStart);
            triggerEventsInWindow (window, numSamples);
            return;
        }

        PatternWindow own;
        own.start = (double) playPosition;
        own.end = own.start + numSamples;
        own.loopLength = (double) loopLength;
        triggerEventsInWindow (own, numSamples);
        playPosition += numSamples;
    }

    void DustgrooveGeneratorAudioProcessor::triggerEventsInWindow (const PatternWindow& window, int numSamples) noexcept
    {
        auto triggerPass = [this] (const LoopPass& pass)
        { triggerEventsInRange (pass.first, pass.end, pass.origin, pass.scale, pass.numSamples); };

        // The voices ring on over the host's loop wraps, as they do over the pattern's.
        forEachWindowStretch (
            window, numSamples, [&] (double from, double to, double origin, double scale)
            { forEachLoopPass (from, to, origin, scale, window.loopLength, loopLengthSamples(), numSamples, triggerPass); },
            [] (int) {});
    }

    void DustgrooveGeneratorAudioProcessor::triggerEventsInRange (std::int64_t from, std::int64_t to, double origin, double scale, int numSamples) noexcept
    {
        auto it = std::lower_bound (playbackEvents.begin(), playbackEvents.end(), from, [] (const PlaybackEvent& e, std::int64_t t)
                                    { return e.startSample < t; });

        for (; it != playbackEvents.end() && it->startSample < to; ++it)
            triggerEvent (*it, blockOffsetOf ((double) it->startSample, origin, scale, numSamples), scale);
    }

    void DustgrooveGeneratorAudioProcessor::triggerEvent (const PlaybackEvent& event, int offset, double lengthScale) noexcept
    {
        VoiceTriggerParams params;

        if (event.laneKind == LaneType::Sub808)
        {
            params.pitchRatio = pitchRatioForLaneNote (LaneType::Sub808, event.note);
            params.legato = event.legato;
            params.glide = event.glide;
            params.mono = event.mono;
            params.cutItself = event.cutItself;
            params.glideSamples = std::max (event.glideSamples, 0);

            // The note lasts as long in block samples as its MIDI note does.
            if (event.endSample > event.startSample)
                params.lengthSamples = std::max<std::int64_t> (1, std::llround ((double) (event.endSample - event.startSample) * lengthScale));
        }

        voicePool.trigger (event.laneKind, event.gain, offset, sampleBank, params);
    }

    //==============================================================================
    bool DustgrooveGeneratorAudioProcessor::needsStripPath() const noexcept
    {
        if (project.globalSound.hasActiveProcessing())
            return true;

        // The sound settings first: whether a lane is audible looks at every track's solo.
        return std::any_of (project.tracks.begin(), project.tracks.end(), [this] (const LaneTrack& track)
                            { return track.sound.hasActiveProcessing() && isLaneAudible (track, project); });
    }

    void DustgrooveGeneratorAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, bool useStrips, const BlockTransportInfo& transport) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        // Nothing plays and nothing rings: the block stays as cleared.
        if (previewPlaying || voicePool.anyVoiceActive())
        {
            if (useStrips)
                renderStripPath (buffer, transport);
            else
                renderFastPath (buffer);

            applyMasterVolume (buffer);
        }

        renderedSamples += numSamples;
    }

    void DustgrooveGeneratorAudioProcessor::renderFastPath (juce::AudioBuffer<float>& buffer) noexcept
    {
        voicePool.renderMonoSum (buffer, buffer.getNumSamples());
    }

    BlockTransportInfo DustgrooveGeneratorAudioProcessor::transportAtOffset (const BlockTransportInfo& transport, int offset) const noexcept
    {
        auto moved = transport;

        if (offset != 0 && currentSampleRate > 0.0)
        {
            moved.samplePosition += offset;
            moved.ppqPosition += (double) offset * transport.bpm / (60.0 * currentSampleRate);
        }

        return moved;
    }

    void DustgrooveGeneratorAudioProcessor::renderStripPath (juce::AudioBuffer<float>& buffer, const BlockTransportInfo& transport) noexcept
    {
        const auto channels = buffer.getNumChannels();
        const auto laneChannels = std::max (channels, 1);

        // Pieces no longer than the lane buffers, so that a host block longer than announced never
        // makes them (or the strips' buffers) grow on this thread.
        for (int start = 0; start < buffer.getNumSamples(); start += laneBufferCapacity)
        {
            const auto length = std::min (laneBufferCapacity, buffer.getNumSamples() - start);
            for (auto& laneBuffer : laneBuffers)
            {
                laneBuffer.setSize (laneChannels, length, false, false, true);
                laneBuffer.clear();
            }

            auto written = voicePool.renderToLaneBuffers (laneBuffers, length);
            const auto pieceTransport = transportAtOffset (transport, start);

            // All tracks of a lane type share its buffer and strip, shaped by the first track's sound. A
            // strip that ran may have written into a silent buffer (a reverb tail).
            for (size_t k = 0; k < laneBuffers.size(); ++k)
            {
                if (const auto* track = project.firstTrackOfType ((int) k))
                    if (processChannelStrip (juce::dsp::AudioBlock<float> (laneBuffers[k]), track->sound, laneStrips[k], pieceTransport))
                        written[k] = true;

                if (written[k])
                    for (int ch = 0; ch < channels; ++ch)
                        buffer.addFrom (ch, start, laneBuffers[k], ch, 0, length);
            }

            processChannelStrip (juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start, (size_t) length), project.globalSound, masterStrip, pieceTransport);

            for (int ch = 0; ch < channels; ++ch)
                softClipBlock (buffer.getWritePointer (ch, start), length);
        }
    }

    void DustgrooveGeneratorAudioProcessor::applyMasterVolume (juce::AudioBuffer<float>& buffer) const noexcept
    {
        const auto gain = std::clamp (readRawParameter (rawParameters.masterVolume, 1.0f), 0.0f, maxMasterVolume);
        buffer.applyGain (gain);
    }
} // namespace dsg
