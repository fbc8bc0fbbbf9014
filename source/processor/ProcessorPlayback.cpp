/*
 * Builds the forms playback runs from, a tick-based MIDI output sequence and a list of
 * sample-timed events, and puts them in place of the current ones. Slow work can be done on a
 * private project with preparePlayback and then swapped in by installPlayback while the caller
 * holds projectMutex. When rate, tempo or length no longer match, rebuildPlaybackEvents builds
 * from the live project instead. Both routes end in retimePlayback, which sets the tempo that the
 * tick conversions rely on. runMessageThreadWork turns the request flags into project edits and
 * one rebuild.
 */
#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "io/midi/MidiFileExport.h"
#include "generation/PerformanceBaselines.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // An 808 line follows its drum notes whenever it has any.
        void follow808LinesFromDrumNotes (PatternProject& project)
        {
            // A lane without drum notes keeps the sub808Notes it already has; converting its empty
            // list would wipe them.
            for (auto& track : project.tracks)
                if (track.type == LaneType::Sub808 && ! track.notes.empty())
                    track.sub808Notes = toSub808Notes (track.notes);
        }
    } // namespace

    DustgrooveGeneratorAudioProcessor::PreparedPlayback DustgrooveGeneratorAudioProcessor::preparePlayback (PatternProject& target, double sampleRate)
    {
        // This writes to the target, so it comes before the forms are built and before the target
        // is swapped in: notes and forms then agree.
        follow808LinesFromDrumNotes (target);

        PreparedPlayback prepared;
        prepared.sampleRate = sampleRate;
        const auto merged = buildMergedMidiSequence (target, MidiExportOptions {}, true, true);
        // The times laid down here use the settings' tempo; installPlayback retimes them to
        // playbackTempo.
        buildMidiOutSequence (merged, target.settings.bpm, sampleRate, prepared.midiOut, prepared.midiOutTicks);
        buildPlaybackEvents (target, sampleRate, prepared.events);
        return prepared;
    }

    void DustgrooveGeneratorAudioProcessor::installPlayback (PreparedPlayback& prepared)
    {
        // Event times are in samples, so they fit one rate only: a beat at 120 bpm is 22050
        // samples at 44100 Hz but 24000 at 48000 Hz.
        if (prepared.sampleRate != currentSampleRate)
        {
            rebuildPlaybackEvents();
            return;
        }

        // Swapping leaves the old forms in the caller's object, so they can be freed after the
        // lock is released.
        midiOutSequence.swapWith (prepared.midiOut);
        std::swap (midiOutTicks, prepared.midiOutTicks);
        std::swap (playbackEvents, prepared.events);
        retimePlayback();
        ++playbackVersion;
    }

    void DustgrooveGeneratorAudioProcessor::installPreparedProject (PatternProject& prepared, PreparedPlayback& playback)
    {
        // Copied before the swap, because afterwards "prepared" holds the replaced project.
        const auto preparedTiming = std::pair (prepared.settings.bpm, prepared.settings.bars);
        std::swap (project, prepared);
        // Settings are read afresh so that changes made during preparation are not undone by the
        // older snapshot.
        project.settings = readSettingsSnapshot (hostPosition);

        // A tempo or length that moved meanwhile needs forms built for it.
        if (std::pair (project.settings.bpm, project.settings.bars) == preparedTiming)
            installPlayback (playback);
        else
            rebuildPlaybackEvents();

        noteProjectChanged();
    }

    void DustgrooveGeneratorAudioProcessor::rebuildPlaybackEvents()
    {
        follow808LinesFromDrumNotes (project);

        const auto merged = buildMergedMidiSequence (project, MidiExportOptions {}, true, true);
        buildMidiOutSequence (merged, project.settings.bpm, currentSampleRate, midiOutSequence, midiOutTicks);
        buildPlaybackEvents (project, currentSampleRate, playbackEvents);
        retimePlayback();
        ++playbackVersion;
    }

    void DustgrooveGeneratorAudioProcessor::storeLaneBaseline (int laneType)
    {
        // Only the first lane of this type is captured; with no such lane nothing changes.
        for (auto& track : project.tracks)
        {
            if (track.type != laneType)
                continue;

            captureLaneBaseline (track);
            track.performanceBase = project.settings;
            track.hasPerformanceBase = true;
            return;
        }
    }

    void DustgrooveGeneratorAudioProcessor::updatePlaybackStart()
    {
        // With 0 bars the last step would be -1, below the clamp's lower bound, so it is held at
        // 0.
        const auto lastStep = std::max (project.settings.bars * stepsPerBar - 1, 0);
        auto tick = std::clamp (project.previewStartStep, 0, lastStep) * ticksPerStep;

        // A loop takes over the start only if it has length: one from tick 960 to 960 leaves the
        // preview step in force.
        if (project.previewPlaybackMode == 1 && project.previewLoop.has_value() && project.previewLoop->endTick - project.previewLoop->startTick > 0)
            tick = project.previewLoop->startTick;

        playPosition = ticksToSamples (tick);
    }

    double DustgrooveGeneratorAudioProcessor::playbackTempo() const noexcept
    {
        // The settings hold the host's tempo as a float (93.7 becomes 93.69999695): taken from there,
        // the pattern would drift from the host by a sample every few million.
        const auto& settings = project.settings;

        // Compared as floats, since a double 93.7 never equals the stored 93.69999695. If they
        // differ, the settings' tempo wins.
        if (settings.syncDawTempo && hostPosition.hasBpm && hostPosition.bpm > 0.0 && (float) hostPosition.bpm == settings.bpm)
            return hostPosition.bpm;

        return settings.bpm;
    }

    void DustgrooveGeneratorAudioProcessor::retimePlayback() noexcept
    {
        // Set first: both calls below and later ticksToSamples calls use it.
        playbackBpm = playbackTempo();
        retimePlaybackEvents (playbackEvents, playbackBpm, currentSampleRate);
        retimeMidiOutSequence (midiOutSequence, midiOutTicks, playbackBpm, currentSampleRate);
    }

    std::int64_t DustgrooveGeneratorAudioProcessor::ticksToSamples (double ticks) const noexcept
    {
        // The qualifier is needed because this member hides the free function of the same name.
        return dsg::ticksToSamples (ticks, playbackBpm, currentSampleRate);
    }

    double DustgrooveGeneratorAudioProcessor::loopLengthTicks() const noexcept
    {
        const auto bars = project.settings.bars;
        // Without bars the loop is one step long, so its length in ticks stays above zero.
        return bars * stepsPerBar > 0 ? (double) bars * ticksPerBar : (double) ticksPerStep;
    }

    std::int64_t DustgrooveGeneratorAudioProcessor::loopLengthSamples() const noexcept
    {
        return ticksToSamples (loopLengthTicks());
    }

    void DustgrooveGeneratorAudioProcessor::runMessageThreadWork()
    {
        sampleOperations.releaseUnusedBuffers();

        // Done before projectMutex is taken below, since the call locks that same non-recursive
        // mutex.
        if (rescanRequested.exchange (false))
            rescanLaneSamplesWhenEmpty ({ LaneType::Kick, LaneType::Snare, LaneType::HiHat });

        // Each flag is read and cleared in one step, and all three before the test; exchanges
        // inside the || would be skipped after the first true one and leave their requests
        // pending.
        const auto base = performanceBaseRequested.exchange (false);
        const auto reshape = reshapeRequested.exchange (false);
        const auto bars = barsChangeRequested.exchange (false);

        if (! (base || reshape || bars))
            return;

        // The project's settings already hold the audio thread's latest snapshot.
        const std::lock_guard<std::mutex> lock (projectMutex);
        project.ensurePerformanceBase (project.settings);

        if (reshape)
            project.reapplyPerformanceParams (project.settings);

        if (bars)
            project.setBars (project.settings.bars);

        // One rebuild after all edits covers any mix of requests.
        rebuildPlaybackEvents();
        noteProjectChanged();
    }
} // namespace dsg
