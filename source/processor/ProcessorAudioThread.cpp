#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        constexpr float maxMasterVolume = 1.5f;
        constexpr float softClipDrive = 0.85f;
        constexpr int midiReserveBytes = 8192; // room for a dense block of events plus a full flush
        constexpr int midiChannel = 1;

        // Groove and tempo moves smaller than these do not count as moves.
        constexpr float swingTolerance = 0.05f;
        constexpr float amountTolerance = 0.005f;
        constexpr float tempoTolerance = 0.01f;

        // A host position within this many samples of where the previous block ended is taken as
        // continuous playback (the quarter-note position is rounded to samples).
        constexpr std::int64_t hostJitterSamples = 2;

        std::int64_t positiveModulo (std::int64_t value, std::int64_t divisor) noexcept
        {
            const auto r = value % divisor;
            return r < 0 ? r + divisor : r;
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

        if (loopLength <= 0)
            return;

        const auto transport = makeBlockTransport (host, snapshot);
        const auto useStrips = needsStripPath();

        playPreviewNotes();
        writeMidiOutput (midi, host, transport.samplePosition, loopLength, numSamples);

        if (previewPlaying)
            scheduleVoices (loopLength, numSamples);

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

    void DustgrooveGeneratorAudioProcessor::writeMidiOutput (juce::MidiBuffer& midi,
                                                             const HostPositionSnapshot& host,
                                                             std::int64_t hostBlockPosition,
                                                             std::int64_t loopLength,
                                                             int numSamples) noexcept
    {
        // Pattern MIDI goes out while the host plays (anchored at its position) or while the preview
        // plays (anchored at the sample counter). A stopped host's position stands still, so it is
        // not a reason to send the same events again in every block.
        const auto followHost = host.hasPpqPosition && host.isPlaying;
        const auto running = followHost || previewPlaying;
        auto position = followHost ? hostBlockPosition : renderedSamples;

        const auto continuous = midiWasRunning && running && followHost == midiFollowedHost
                                && std::abs (position - midiExpectedPosition) <= (followHost ? hostJitterSamples : 0)
                                && loopLength == midiLoopLength && playbackVersion == midiPlaybackVersion;

        // Stop, jump, new loop length or new events: the notes still sounding are closed first.
        if (! continuous)
            flushSoundingMidiNotes (midi);
        else
            position = midiExpectedPosition; // rounding jitter of the host position is absorbed

        midiWasRunning = running;
        midiFollowedHost = followHost;
        midiExpectedPosition = position + numSamples;
        midiLoopLength = loopLength;
        midiPlaybackVersion = playbackVersion;

        if (! running)
            return;

        const auto base = positiveModulo (position, loopLength);
        const auto blockEnd = base + numSamples;

        auto send = [this, &midi] (const juce::MidiMessage& message, std::int64_t offset)
        {
            auto& count = soundingMidiNotes[(size_t) message.getNoteNumber()];

            if (message.isNoteOn())
                ++count;
            else if (count > 0)
                --count;
            else
                return; // already closed by a flush

            midi.addEvent (message, (int) offset);
        };

        // Events whose time lies in [from, to), each sent at its time minus `start`.
        auto sendRange = [this, &send] (std::int64_t from, std::int64_t to, std::int64_t start)
        {
            for (auto it = firstMidiEventAtOrAfter (midiOutSequence, from); it != midiOutSequence.end(); ++it)
            {
                const auto time = (std::int64_t) (*it)->message.getTimeStamp();

                if (time >= to)
                    break;

                send ((*it)->message, time - start);
            }
        };

        // Note-offs at or past the loop end close their notes where the next pass begins. (Past the end
        // lie only the events of a longer loop whose trim is on its way.)
        auto sendLoopEndNoteOffs = [this, &send] (std::int64_t offset, std::int64_t loopEnd)
        {
            for (auto it = firstMidiEventAtOrAfter (midiOutSequence, loopEnd); it != midiOutSequence.end(); ++it)
                if ((*it)->message.isNoteOff())
                    send ((*it)->message, offset);
        };

        if (blockEnd <= loopLength)
        {
            if (base == 0)
                sendLoopEndNoteOffs (0, loopLength);

            sendRange (base, blockEnd, base);
            return;
        }

        // The block wraps over the loop end.
        sendRange (base, loopLength, base);
        sendLoopEndNoteOffs (loopLength - base, loopLength);
        sendRange (0, blockEnd - loopLength, base - loopLength);
    }

    void DustgrooveGeneratorAudioProcessor::flushSoundingMidiNotes (juce::MidiBuffer& midi) noexcept
    {
        for (int note = 0; note < (int) soundingMidiNotes.size(); ++note)
        {
            if (soundingMidiNotes[(size_t) note] == 0)
                continue;

            midi.addEvent (juce::MidiMessage::noteOff (midiChannel, note, (juce::uint8) 0), 0);
            soundingMidiNotes[(size_t) note] = 0;
        }
    }

    void DustgrooveGeneratorAudioProcessor::scheduleVoices (std::int64_t loopLength, int numSamples) noexcept
    {
        const auto& loop = project.previewLoop;

        if (project.previewPlaybackMode == 1 && loop.has_value() && loop->endTick > loop->startTick)
        {
            const auto rangeStart = ticksToSamples (loop->startTick);
            const auto rangeEnd = ticksToSamples (loop->endTick);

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

                triggerEventsInRange (pos, pos + chunk, pos - done);

                remaining -= chunk;
                done += chunk;
                pos += chunk;

                if (pos >= rangeEnd)
                    pos = rangeStart;
            }

            playPosition = pos;
            return;
        }

        const auto base = positiveModulo (playPosition, loopLength);
        const auto blockEnd = base + numSamples;

        triggerEventsInRange (base, std::min (blockEnd, loopLength), base);

        if (blockEnd > loopLength)
            triggerEventsInRange (0, blockEnd - loopLength, base - loopLength);

        playPosition += numSamples;
    }

    void DustgrooveGeneratorAudioProcessor::triggerEventsInRange (std::int64_t from, std::int64_t to, std::int64_t start) noexcept
    {
        auto it = std::lower_bound (playbackEvents.begin(), playbackEvents.end(), from, [] (const PlaybackEvent& e, std::int64_t t)
                                    { return e.startSample < t; });

        for (; it != playbackEvents.end() && it->startSample < to; ++it)
            triggerEvent (*it, (int) (it->startSample - start));
    }

    void DustgrooveGeneratorAudioProcessor::triggerEvent (const PlaybackEvent& event, int offset) noexcept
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

            if (event.endSample > event.startSample)
                params.lengthSamples = std::max<std::int64_t> (1, event.endSample - event.startSample);
        }

        voicePool.trigger (event.laneKind, event.gain, offset, sampleBank, params);
    }

    //==============================================================================
    bool DustgrooveGeneratorAudioProcessor::needsStripPath() const noexcept
    {
        if (project.globalSound.hasActiveProcessing())
            return true;

        return std::any_of (project.tracks.begin(), project.tracks.end(), [this] (const LaneTrack& track)
                            { return isLaneAudible (track, project) && track.sound.hasActiveProcessing(); });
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
            {
                auto* data = buffer.getWritePointer (ch, start);

                for (int s = 0; s < length; ++s)
                    data[s] = std::tanh (softClipDrive * data[s]);
            }
        }
    }

    void DustgrooveGeneratorAudioProcessor::applyMasterVolume (juce::AudioBuffer<float>& buffer) const noexcept
    {
        const auto gain = std::clamp (readRawParameter (rawParameters.masterVolume, 1.0f), 0.0f, maxMasterVolume);
        buffer.applyGain (gain);
    }
} // namespace dsg
