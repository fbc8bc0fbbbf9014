#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "processor/ParameterLayout.h"
#include "processor/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

        // The host's tempo against the pattern's is believed within these bounds.
        constexpr double maxTempoRatio = 16.0;

        // A position or loop point on a tick is taken as exactly on it, whatever rounding error the
        // host's arithmetic left (far less than this share of a tick).
        double onWholeTick (double ticks) noexcept
        {
            constexpr double onTick = 1.0e-4;
            const auto nearest = std::round (ticks);
            return std::abs (ticks - nearest) < onTick ? nearest : ticks;
        }

        double hostTicks (double ppq) noexcept
        {
            return onWholeTick (ppq * ticksPerQuarterNote);
        }

        float pitchRatioForLaneNote (int laneType, int note) noexcept
        {
            const auto* info = getLaneTypeInfo (laneType);
            const auto defaultNote = info != nullptr ? info->defaultMidiNote : 36;
            return std::pow (2.0f, (float) (std::clamp (note, 0, 127) - defaultNote) / 12.0f);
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
        const auto window = advancePatternWindow (host, numSamples);

        // Voices that play the host's position start afresh where it jumped, like at a start.
        if (window.restarted && voicesFollowHost (window))
            voicePool.reset();

        playPreviewNotes();
        writeMidiOutput (midi, window, numSamples);

        if (previewPlaying)
            scheduleVoices (window, numSamples);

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
                playPosition = std::llround (host.ppqPosition * (60.0 / playbackBpm * currentSampleRate));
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

    PatternWindow DustgrooveGeneratorAudioProcessor::advancePatternWindow (const HostPositionSnapshot& host, int numSamples) noexcept
    {
        const auto followsHost = host.hasPpqPosition && host.isPlaying && std::isfinite (host.ppqPosition);
        const auto bpm = std::max (playbackBpm, 1.0);
        PatternWindow window;

        if (followsHost)
        {
            window = followHostWindow (host, numSamples);
        }
        else if (previewPlaying)
        {
            // Without a playing host the MIDI goes where the voices play.
            window = ownPatternWindow (numSamples);
            window.running = true;
            window.restarted = ! (windowWasRunning && ! windowFollowedHost && window.start == windowNextStart && bpm == windowBpm);
            window.wrapsAtStart = ! window.restarted && windowWrapPending;
        }

        // A stop closes the notes still sounding.
        if (! window.running)
            window.restarted = true;

        windowWasRunning = window.running;
        windowFollowedHost = window.followsHost;
        windowBpm = bpm;
        previousBlockSamples = numSamples;

        auto wrapped = false;
        auto skipPass = [] (const PatternPass&) {};
        auto noteWrap = [&wrapped] (int)
        { wrapped = true; };
        const auto walk = walkPatternWindow (window, numSamples, skipPass, noteWrap);
        windowWrapped = wrapped;
        windowWrapPending = window.running && walk.wrapPending;
        windowNextStart = walk.next;
        return window;
    }

    PatternWindow DustgrooveGeneratorAudioProcessor::ownPatternWindow (int numSamples) const noexcept
    {
        PatternWindow window;
        window.passLength = (double) loopLengthSamples();
        window.start = (double) playPosition;
        window.end = window.start + numSamples;

        if (loopRangePlaybackActive())
        {
            const auto rangeStart = ticksToSamples (project.previewLoop->startTick);
            const auto rangeEnd = ticksToSamples (project.previewLoop->endTick);

            // A range shorter than a sample plays nothing, and the position stays.
            if (rangeEnd <= rangeStart)
            {
                window.end = window.start;
            }
            else
            {
                window.loops = true;
                window.loopStart = (double) rangeStart;
                window.loopEnd = (double) rangeEnd;

                if (playPosition < rangeStart || playPosition >= rangeEnd)
                {
                    window.start = (double) rangeStart;
                    window.startsOnPosition = true;
                }

                window.end = window.start + numSamples;
            }
        }

        window.origin = window.start;
        return window;
    }

    PatternWindow DustgrooveGeneratorAudioProcessor::followHostWindow (const HostPositionSnapshot& host, int numSamples) noexcept
    {
        PatternWindow window;
        window.followsHost = true;
        window.running = true;

        // The events' tempo, so that positions meet the samples they were timed at.
        const auto bpm = std::max (playbackBpm, 1.0);
        window.samplesPerPosition = ticksToSampleTime (1.0, bpm, currentSampleRate);
        window.passLength = loopLengthTicks();

        // Ticks that pass per block sample: the host moves through the pattern at its own tempo,
        // whatever the pattern's tempo is.
        const auto hostRate = host.hasBpm && std::isfinite (host.bpm) && host.bpm > 0.0 ? host.bpm / bpm : 1.0;
        const auto ticksPerSample = std::clamp (hostRate, 1.0 / maxTempoRatio, maxTempoRatio) / window.samplesPerPosition;

        window.loopStart = hostTicks (host.loopStartPpq);
        window.loopEnd = hostTicks (host.loopEndPpq);
        window.loops = host.isLooping && std::isfinite (window.loopStart) && std::isfinite (window.loopEnd)
                       && window.loopEnd - window.loopStart >= ticksPerSample;

        if (! (windowWasRunning && windowFollowedHost))
            hostMotion.reset();

        HostMotion::Report report;
        report.quarterTicks = hostTicks (host.ppqPosition);
        report.span = numSamples * ticksPerSample;
        report.ticksPerSample = ticksPerSample;
        report.bpm = host.bpm;
        report.samples = numSamples;
        report.previousSamples = previousBlockSamples;
        report.preparedSamples = laneBufferCapacity;
        report.sampleRate = currentSampleRate;

        if (host.hasTimeInSamples && host.hasBpm && host.bpm > 0.0 && currentSampleRate > 0.0)
            report.countTicks = onWholeTick ((double) host.timeInSamples * host.bpm / 60.0 * ticksPerQuarterNote / currentSampleRate);

        const auto block = hostMotion.follow (report, { window.loops, window.loopStart, window.loopEnd }, { windowNextStart, windowWrapPending, windowWrapped });
        window.start = block.start;
        window.origin = block.origin;
        window.end = block.end;
        window.wrapsAtStart = block.wrapsAtStart;
        window.restarted = block.outcome == HostMotion::Outcome::jumps;
        window.startsOnPosition = window.restarted;
        return window;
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

    void DustgrooveGeneratorAudioProcessor::writeMidiOutput (juce::MidiBuffer& midi, const PatternWindow& window, int numSamples) noexcept
    {
        // Pattern MIDI goes out while the host plays (anchored at its position) or while the preview
        // plays (where the voices play). A stopped host's position stands still, so it is not a
        // reason to send the same events again in every block.
        const auto bars = project.settings.bars;
        const auto eventsKept = playbackVersion == midiPlaybackVersion && bars == midiBars;
        midiPlaybackVersion = playbackVersion;
        midiBars = bars;

        // Stop, jump, new loop length or new events: the notes still sounding are closed first.
        closedInThisBlock.fill (false);
        ++midiBlock; // the offsets kept from earlier blocks no longer count

        if (window.restarted || ! eventsKept)
            closeSoundingMidiNotes (midi, 0, true);

        // Note-offs that found no room after their note-ons in the block before.
        if (std::exchange (anyPendingNoteOffs, false))
        {
            for (int note = 0; note < (int) pendingNoteOffs.size(); ++note)
            {
                if (! std::exchange (pendingNoteOffs[(size_t) note], false) || soundingMidiNotes[(size_t) note] == 0)
                    continue;

                midi.addEvent (juce::MidiMessage::noteOff (midiChannel, note, (juce::uint8) 0), 0);
                --soundingMidiNotes[(size_t) note];
                noteOffsets[(size_t) note] = { midiBlock, -1, 0 };
            }
        }

        if (! window.running)
            return;

        // Each note's events keep their order in the block, also where a block that catches up with
        // the host sends what it held back at its start: a note-on never before its note's last
        // note-off, a note-off always after its note-on (in the next block when this one has no room).
        auto send = [this, &midi, numSamples] (const juce::MidiMessage& message, int offset)
        {
            const auto note = (size_t) message.getNoteNumber();
            auto& count = soundingMidiNotes[note];
            auto& sent = noteOffsets[note];

            if (sent.block != midiBlock)
                sent = { midiBlock, -1, -1 };

            if (message.isNoteOn())
            {
                if (count > 0)
                    return; // never started twice

                // A note closed at the block's start and started again there goes one sample later, so
                // that no host reads the two at one instant the wrong way round.
                if (offset == 0 && closedInThisBlock[note] && numSamples > 1)
                    offset = 1;

                offset = std::max (offset, sent.off);
                sent.on = offset;
                ++count;
            }
            else if (count > 0)
            {
                if (offset <= sent.on)
                {
                    if (sent.on + 1 >= numSamples)
                    {
                        pendingNoteOffs[note] = true;
                        anyPendingNoteOffs = true;
                        return;
                    }

                    offset = sent.on + 1;
                }

                sent.off = offset;
                --count;
            }
            else
            {
                return; // already closed by a flush
            }

            midi.addEvent (message, offset);
        };

        const auto inTicks = window.followsHost;
        const auto numEvents = inTicks ? std::min (midiOutSequence.getNumEvents(), (int) midiOutTicks.size()) : midiOutSequence.getNumEvents();
        auto keyOf = [this, inTicks] (int i)
        { return inTicks ? (double) midiOutTicks[(size_t) i] : midiOutSequence.getEventPointer (i)->message.getTimeStamp(); };

        // The first event at or after a position.
        auto firstAt = [&keyOf, numEvents] (double position)
        {
            auto low = 0, high = numEvents;

            while (low < high)
            {
                const auto mid = (low + high) / 2;

                if (keyOf (mid) < position)
                    low = mid + 1;
                else
                    high = mid;
            }

            return low;
        };

        auto sendPass = [&] (const PatternPass& pass)
        {
            // Note-offs at or past the pattern's end close their notes where the next pass begins.
            // (Past the end lie only the events of a longer pattern whose trim is on its way.)
            if (pass.atPassStart())
                for (auto i = firstAt (window.passLength); i < numEvents; ++i)
                    if (const auto& message = midiOutSequence.getEventPointer (i)->message; message.isNoteOff())
                        send (message, pass.offsetOf (0.0));

            for (auto i = firstAt (pass.first); i < numEvents && keyOf (i) < pass.end; ++i)
                if (const auto time = window.timeOf (keyOf (i)); pass.plays (keyOf (i), time))
                    send (midiOutSequence.getEventPointer (i)->message, pass.offsetOf (time));
        };

        // Where the loop goes back to its start, the notes still sounding end; the loop start's notes
        // follow at the same sample.
        walkPatternWindow (window, numSamples, sendPass, [this, &midi] (int offset)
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
            pendingNoteOffs[(size_t) note] = false;
            closedInThisBlock[(size_t) note] = restart;
        }
    }

    void DustgrooveGeneratorAudioProcessor::scheduleVoices (const PatternWindow& window, int numSamples) noexcept
    {
        // Following a playing host the voices play the MIDI's window; otherwise their own position,
        // which the MIDI's window also follows while no host plays.
        const auto voicesOwn = window.followsHost && ! voicesFollowHost (window);
        const auto played = voicesOwn ? ownPatternWindow (numSamples) : window;
        const auto inTicks = played.followsHost;

        auto triggerPass = [this, &played, inTicks] (const PatternPass& pass)
        {
            auto keyOf = [inTicks] (const PlaybackEvent& e)
            { return inTicks ? (double) e.startTick : (double) e.startSample; };

            auto it = std::lower_bound (playbackEvents.begin(), playbackEvents.end(), pass.first, [&keyOf] (const PlaybackEvent& e, double position)
                                        { return keyOf (e) < position; });

            for (; it != playbackEvents.end() && keyOf (*it) < pass.end; ++it)
                if (const auto time = played.timeOf (keyOf (*it)); pass.plays (keyOf (*it), time))
                    triggerEvent (*it, pass.offsetOf (time), pass.blockSamplesPerPatternSample);
        };

        // The voices ring on over loop wraps.
        const auto walk = walkPatternWindow (played, numSamples, triggerPass, [] (int) {});
        playPosition = inTicks ? std::llround (walk.next * played.samplesPerPosition) : (std::int64_t) walk.next;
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
