/*
 * Applies editor changes to the shared project and reads its state back, with projectMutex
 * guarding the project, the preview state and the Hat Accent values. Edits in place go through
 * editProject, which locks, runs a callback and, if the callback accepts, rebuilds the playback
 * events on request before recording the change; setProject instead prepares a whole replacement
 * and installs it. The mutex is not recursive, so a callback must work on the PatternProject it is
 * handed and not call a method that locks again. Key and scale are written to the parameters, and
 * the project's settings are refreshed from those when notes, bars or the whole project change.
 */
#include "processor/DustgrooveGeneratorAudioProcessor.h"

#include "model/ProjectNormalisation.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

// The editors' operations: the project snapshot and write-back, lane flags, notes and sound, the sound
// module's target, key, scale and Hat Accent density, and the preview transport.
namespace dsg
{
    namespace
    {
        constexpr float maxLaneVolume = 1.5f;
        constexpr float maxHatAccentDensity = 2.0f;
        // Both index limits are inclusive: key roots run from 0 to 11 and scale modes from 0 to 2.
        constexpr int lastKeyRoot = 11;
        constexpr int lastScaleMode = 2;

        // The 808 settings go to the first track of the type only when it is the Sub808 track.
        bool applySub808LaneSettings (PatternProject& project, std::optional<int> laneType, const Sub808LaneSettings& settings)
        {
            // An id that resolved to nothing arrives as an empty optional and becomes a null track
            // here, so the test below covers it together with a type that has no track.
            const auto* track = laneType.has_value() ? project.firstTrackOfType (*laneType) : nullptr;

            if (track == nullptr || track->type != LaneType::Sub808)
                return false;

            project.setSub808LaneSettings (*laneType, settings);
            return true;
        }

        // Steps count from 0, so the last is one less than the total: were stepsPerBar 16, 2 bars
        // would give 31. The floor of 0 keeps the result usable as the upper bound of a std::clamp
        // that starts at 0, even with no bars.
        int lastStepOf (const PatternProject& project) noexcept
        {
            return std::max (project.settings.bars * stepsPerBar - 1, 0);
        }
    } // namespace

    // Returns a full copy, so the caller can read it at leisure without holding the lock and its
    // changes reach the project only through a later write.
    PatternProject DustgrooveGeneratorAudioProcessor::getProjectSnapshot() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return project;
    }

    // Reads an atomic without the mutex, so polling it does not wait for an edit in progress.
    // Relaxed order makes it a hint that something changed and no more; the data itself has to be
    // fetched through getProjectSnapshot, whose lock supplies the ordering.
    std::uint64_t DustgrooveGeneratorAudioProcessor::getProjectChangeCounter() const noexcept
    {
        return projectChangeCounter.load (std::memory_order_relaxed);
    }

    //==============================================================================
    std::optional<int> DustgrooveGeneratorAudioProcessor::getRuntimeTrackType (const juce::String& laneId) const
    {
        // Takes the lock itself, so code already inside an editProject callback must ask its
        // PatternProject argument for the type instead; calling this there would lock the same
        // mutex twice.
        const std::lock_guard<std::mutex> lock (projectMutex);
        return project.getRuntimeTrackType (laneId);
    }

    // The callback returns whether it changed anything. On false, neither the rebuild nor the
    // change notice happens, so it must return false before touching the project, not after a
    // partial edit.
    void DustgrooveGeneratorAudioProcessor::editProject (bool rebuild, const std::function<bool (PatternProject&)>& edit)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);

        if (! edit (project))
            return;

        // Still under the lock and after the edit, so the events are built from the new content
        // and another thread that takes the lock cannot find the edited project with stale events.
        if (rebuild)
            rebuildPlaybackEvents();

        noteProjectChanged();
    }

    // Wraps a per-track edit in the lookup by type. A type without a track turns the call into a
    // no-op that leaves the change counter alone, so callers need not check first.
    void DustgrooveGeneratorAudioProcessor::editFirstTrack (int laneType, bool rebuild, const std::function<void (LaneTrack&)>& edit)
    {
        editProject (rebuild, [laneType, &edit] (PatternProject& p)
                     {
                         auto* track = p.firstTrackOfType (laneType);
                         if (track == nullptr)
                             return false;

                         edit (*track);
                         return true; });
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::setProject (const PatternProject& edited)
    {
        // The copy is repaired and its playback forms built without the lock; under it they are only
        // swapped in (with the settings re-read, in case the parameters moved meanwhile).
        HostPositionSnapshot host;
        double sampleRate = 0.0;
        {
            // Both inputs are copied in one short locked section, so the preparation below works
            // from values that cannot move while it runs.
            const std::lock_guard<std::mutex> lock (projectMutex);
            host = hostPosition;
            sampleRate = currentSampleRate;
        }

        auto replacement = edited;
        // The parameters win over the settings carried by the caller's copy. They go in before the
        // repair, the performance base and the playback forms, so those three steps work from the
        // same settings.
        replacement.settings = readSettingsSnapshot (host);
        normalisePatternProject (replacement);
        replacement.ensurePerformanceBase (replacement.settings);
        auto playback = preparePlayback (replacement, sampleRate);

        {
            const std::lock_guard<std::mutex> lock (projectMutex);
            installPreparedProject (replacement, playback);
        }

        // The previous project and its playback forms are freed here, outside the lock.
    }

    // The id is resolved to a type and the first track of that type is selected. An unknown id
    // leaves the current selection as it is.
    void DustgrooveGeneratorAudioProcessor::selectLane (const juce::String& laneId)
    {
        editProject (false, [&laneId] (PatternProject& p)
                     {
                         const auto type = p.getRuntimeTrackType (laneId);
                         const auto* track = type.has_value() ? p.firstTrackOfType (*type) : nullptr;
                         if (track == nullptr)
                             return false;

                         // The track pointer points into p.tracks, so subtracting the start of the
                         // storage gives its index: the third track yields 2.
                         p.selectedTrackIndex = (int) (track - p.tracks.data());
                         return true; });
    }

    // The id forms of the lane setters look up the type under one lock, release it, then call the
    // form taking a type, which locks again. Nesting the two would deadlock. An unknown id is
    // ignored.
    void DustgrooveGeneratorAudioProcessor::setLaneEnabled (const juce::String& laneId, bool enabled)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneEnabled (*type, enabled);
    }

    // Enabled, muted, solo and volume each ask for a rebuild, so the playback events are made
    // again with the new value.
    void DustgrooveGeneratorAudioProcessor::setLaneEnabled (int laneType, bool enabled)
    {
        editFirstTrack (laneType, true, [enabled] (LaneTrack& t)
                        { t.enabled = enabled; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneMuted (const juce::String& laneId, bool muted)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneMuted (*type, muted);
    }

    void DustgrooveGeneratorAudioProcessor::setLaneMuted (int laneType, bool muted)
    {
        editFirstTrack (laneType, true, [muted] (LaneTrack& t)
                        { t.muted = muted; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneSolo (const juce::String& laneId, bool solo)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneSolo (*type, solo);
    }

    void DustgrooveGeneratorAudioProcessor::setLaneSolo (int laneType, bool solo)
    {
        editFirstTrack (laneType, true, [solo] (LaneTrack& t)
                        { t.solo = solo; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneLocked (const juce::String& laneId, bool locked)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneLocked (*type, locked);
    }

    // No rebuild: the flag guards the lane against note edits, which editLaneNotes checks, and the
    // notes being played stay the same.
    void DustgrooveGeneratorAudioProcessor::setLaneLocked (int laneType, bool locked)
    {
        editFirstTrack (laneType, false, [locked] (LaneTrack& t)
                        { t.locked = locked; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneVolume (const juce::String& laneId, float volume)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneVolume (*type, volume);
    }

    void DustgrooveGeneratorAudioProcessor::setLaneVolume (int laneType, float volume)
    {
        // NaN is caught first because std::clamp compares with <, which is false for NaN, and
        // would pass it through. Otherwise 2.0 becomes 1.5 and -0.3 becomes 0.
        const auto clamped = std::isnan (volume) ? 0.0f : std::clamp (volume, 0.0f, maxLaneVolume);
        editFirstTrack (laneType, true, [clamped] (LaneTrack& t)
                        { t.laneVolume = clamped; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneSoundLayer (const juce::String& laneId, const SoundLayerState& layer)
    {
        if (const auto type = getRuntimeTrackType (laneId))
            setLaneSoundLayer (*type, layer);
    }

    void DustgrooveGeneratorAudioProcessor::setLaneSoundLayer (int laneType, const SoundLayerState& layer)
    {
        // The layer is prepared before the lock is taken, so the locked part is a plain
        // assignment.
        const auto prepared = soundLayerForProcessing (layer);
        editFirstTrack (laneType, false, [&prepared] (LaneTrack& t)
                        { t.sound = prepared; });
    }

    // The id is resolved inside the callback, through p, so lookup and write share one lock and
    // the track list cannot change between them.
    void DustgrooveGeneratorAudioProcessor::setSub808LaneSettings (const juce::String& laneId, const Sub808LaneSettings& settings)
    {
        editProject (true, [&laneId, &settings] (PatternProject& p)
                     { return applySub808LaneSettings (p, p.getRuntimeTrackType (laneId), settings); });
    }

    void DustgrooveGeneratorAudioProcessor::setSub808LaneSettings (int laneType, const Sub808LaneSettings& settings)
    {
        editProject (true, [laneType, &settings] (PatternProject& p)
                     { return applySub808LaneSettings (p, laneType, settings); });
    }

    // Shared path for note edits. laneTypeOf picks the lane and replace writes its notes, both
    // called with the lock held, so both must stay within the project they receive. They are used
    // only during the call, which is why capturing them by reference is enough.
    void DustgrooveGeneratorAudioProcessor::editLaneNotes (const std::function<std::optional<int> (const PatternProject&)>& laneTypeOf,
                                                           const std::function<void (PatternProject&, int)>& replace)
    {
        editProject (true, [this, &laneTypeOf, &replace] (PatternProject& p)
                     {
                         // A locked or disabled lane refuses the edit whole: its baseline stays too.
                         const auto type = laneTypeOf (p);
                         const auto* track = type.has_value() ? p.firstTrackOfType (*type) : nullptr;
                         if (track == nullptr || track->locked || ! track->enabled)
                             return false;

                         // Settings are refreshed before the notes go in, so the replacement and
                         // the rebuild that follows see the current parameter values. Reading
                         // hostPosition is covered by editProject's lock.
                         p.settings = readSettingsSnapshot (hostPosition);
                         replace (p, *type);
                         // Comes after the replacement, so whatever it reads from the lane is the
                         // new notes; stored earlier, the baseline would hold the old ones.
                         storeLaneBaseline (*type);
                         return true; });
    }

    void DustgrooveGeneratorAudioProcessor::setLaneNotes (const juce::String& laneId, const std::vector<NoteEvent>& notes)
    {
        editLaneNotes ([&laneId] (const PatternProject& p)
                       { return p.getRuntimeTrackType (laneId); },
                       [&notes] (PatternProject& p, int type)
                       { p.setLaneNotes (type, notes); });
    }

    void DustgrooveGeneratorAudioProcessor::setSub808Notes (const juce::String& laneId, const std::vector<Sub808NoteEvent>& notes)
    {
        editLaneNotes ([&laneId] (const PatternProject& p)
                       { return p.getRuntimeTrackType (laneId); },
                       [&notes] (PatternProject& p, int type)
                       { p.setSub808Notes (type, notes); });
    }

    void DustgrooveGeneratorAudioProcessor::setSub808Notes (int laneType, const std::vector<Sub808NoteEvent>& notes)
    {
        // Any other type is turned away before the lock is taken, so 808 notes cannot land on a
        // different lane through this form.
        if (laneType != LaneType::Sub808)
            return;

        editLaneNotes ([laneType] (const PatternProject&)
                       { return std::optional<int> (laneType); },
                       [&notes] (PatternProject& p, int type)
                       { p.setSub808Notes (type, notes); });
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::setSoundLayerState (const SoundTargetDescriptor& target, const SoundLayerState& layer)
    {
        const auto prepared = soundLayerForProcessing (layer);

        editProject (false, [&target, &prepared] (PatternProject& p)
                     {
                         // The target is resolved against the live project inside the lock, so the
                         // kind, lane id and type tested below fit the tracks being written.
                         const auto resolved = resolveSoundTarget (p, target);

                         if (resolved.kind == SoundTargetDescriptor::global)
                         {
                             p.globalSound = prepared;
                             return true;
                         }

                         if (resolved.kind == SoundTargetDescriptor::lane)
                         {
                             // An exact lane match comes first. Where two tracks share a type,
                             // this reaches the one named, while the fallback by type below cannot
                             // tell them apart.
                             if (auto* track = p.findTrackForLane (resolved.laneId))
                             {
                                 track->sound = prepared;
                                 return true;
                             }

                             // Without a matching lane, the type recorded in the resolved target
                             // is used, and the edit is refused if that is empty or has no track,
                             // so no change is recorded for it.
                             if (! resolved.laneTrackType.has_value() || p.firstTrackOfType (*resolved.laneTrackType) == nullptr)
                                 return false;

                             p.setTrackSoundLayer (*resolved.laneTrackType, prepared);
                             return true;
                         }

                         if (! resolved.trackType.has_value() || p.firstTrackOfType (*resolved.trackType) == nullptr)
                             return false;

                         p.setTrackSoundLayer (*resolved.trackType, prepared);
                         return true; });
    }

    SoundTargetDescriptor DustgrooveGeneratorAudioProcessor::getSoundModuleTarget() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return soundModuleTrackTarget (project);
    }

    void DustgrooveGeneratorAudioProcessor::setSoundModuleTarget (const SoundTargetDescriptor& target)
    {
        editProject (false, [&target] (PatternProject& p)
                     {
                         const auto resolved = resolveSoundTarget (p, target);

                         if (resolved.kind == SoundTargetDescriptor::global)
                         {
                             // -1 stands for the global sound, as it can never be a track index.
                             p.soundModuleTrackIndex = -1;
                         }
                         else if (resolved.kind == SoundTargetDescriptor::lane)
                         {
                             // The search is by lane id and not by type, so the stored index picks
                             // out one particular track even among several of a type. With no
                             // match, the type is used instead.
                             const auto match = std::find_if (p.tracks.begin(), p.tracks.end(), [&resolved] (const LaneTrack& t)
                                                              { return t.laneId == resolved.laneId; });

                             if (match != p.tracks.end())
                                 p.soundModuleTrackIndex = (int) std::distance (p.tracks.begin(), match);
                             else
                                 p.setSoundModuleTrack (resolved.laneTrackType);
                         }
                         else
                         {
                             p.setSoundModuleTrack (resolved.trackType);
                         }

                         // Accepted in each branch, so choosing the same target again still counts
                         // as a change.
                         return true; });
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::setKeyRoot (int keyRoot)
    {
        // Written to the parameter and not to the project, so projectMutex is not taken here.
        // Values outside the range stop at its ends and do not wrap: 14 becomes 11, not 2.
        setParameterValue (ParamIDs::keyRoot, (float) std::clamp (keyRoot, 0, lastKeyRoot));
    }

    void DustgrooveGeneratorAudioProcessor::setScaleMode (int scaleMode)
    {
        setParameterValue (ParamIDs::scaleMode, (float) std::clamp (scaleMode, 0, lastScaleMode));
    }

    int DustgrooveGeneratorAudioProcessor::getKeyRoot() const
    {
        // Read from the parameter because the project's settings are a copy, refreshed only at
        // certain edits, and may lag behind it.
        return readIntParameter (rawParameters.keyRoot, 0);
    }

    int DustgrooveGeneratorAudioProcessor::getScaleMode() const
    {
        return readIntParameter (rawParameters.scaleMode, 0);
    }

    // These values live beside the project, not in it, so setting them does not move the change
    // counter. Density and lock flag are stored under one lock, so a reader holding it sees a
    // matching pair. NaN becomes 0, as for the lane volume.
    void DustgrooveGeneratorAudioProcessor::setHatAccentDensity (float density, bool locked)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        hatAccentDensity = std::isnan (density) ? 0.0f : std::clamp (density, 0.0f, maxHatAccentDensity);
        hatAccentDensityLocked = locked;
    }

    float DustgrooveGeneratorAudioProcessor::getHatAccentDensity() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return hatAccentDensity;
    }

    bool DustgrooveGeneratorAudioProcessor::isHatAccentDensityLocked() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return hatAccentDensityLocked;
    }

    //==============================================================================
    void DustgrooveGeneratorAudioProcessor::startPreview()
    {
        // Done before locking, which keeps the sample scan out of the locked section.
        rescanLaneSamplesWhenEmpty ({ LaneType::HiHat, LaneType::Snare, LaneType::Kick });

        const std::lock_guard<std::mutex> lock (projectMutex);
        // The rebuild, flag, start position and voice reset share one lock, so no other holder of
        // it can meet a preview that is marked as playing but still has the old events or old
        // voices.
        rebuildPlaybackEvents();
        previewPlaying = true;
        updatePlaybackStart();
        voicePool.reset();
    }

    // Clearing the flag also makes getPlayheadStep return -1. Resetting the voices cuts notes that
    // are still sounding instead of letting them ring out.
    void DustgrooveGeneratorAudioProcessor::stopPreview()
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        previewPlaying = false;
        voicePool.reset();
    }

    bool DustgrooveGeneratorAudioProcessor::isPreviewPlaying() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return previewPlaying;
    }

    void DustgrooveGeneratorAudioProcessor::setPlayWithHost (bool shouldFollowHost)
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        playWithHost = shouldFollowHost;
    }

    bool DustgrooveGeneratorAudioProcessor::isPlayWithHost() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return playWithHost;
    }

    void DustgrooveGeneratorAudioProcessor::previewSub808Note (int note, int velocity, int lengthTicks)
    {
        rescanLaneSamplesWhenEmpty ({ LaneType::Sub808 });

        const std::lock_guard<std::mutex> lock (projectMutex);
        // Velocity starts at 1 because a MIDI note-on with velocity 0 means note-off, and a length
        // of at least 1 tick keeps the note from being empty. A call with note 140, velocity 0 and
        // length 0 queues 127, 1 and 1.
        previewNoteQueue.push_back ({ LaneType::Sub808, std::clamp (note, 0, 127), std::clamp (velocity, 1, 127), std::max (lengthTicks, 1) });

        // Drops the oldest entries and keeps the newest maxPreviewNotes; one entry too many
        // removes just the first. The size test also keeps the iterator subtraction inside the
        // container.
        if (previewNoteQueue.size() > (size_t) maxPreviewNotes)
            previewNoteQueue.erase (previewNoteQueue.begin(), previewNoteQueue.end() - maxPreviewNotes);
    }

    void DustgrooveGeneratorAudioProcessor::setPreviewStartStep (int step)
    {
        editProject (false, [step] (PatternProject& p)
                     {
                         // Clamped against the bar count at the time of the call. A running
                         // preview is not restarted, unlike after a change of playback mode.
                         p.previewStartStep = std::clamp (step, 0, lastStepOf (p));
                         return true; });
    }

    void DustgrooveGeneratorAudioProcessor::setPreviewPlaybackMode (int mode)
    {
        editProject (false, [this, mode] (PatternProject& p)
                     {
                         p.previewPlaybackMode = mode;

                         // The mode is stored first, so the new start is worked out from it. The
                         // voices are reset because they belong to the position being left.
                         if (previewPlaying)
                         {
                             updatePlaybackStart();
                             voicePool.reset();
                         }

                         return true; });
    }

    int DustgrooveGeneratorAudioProcessor::getPreviewPlaybackMode() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);
        return project.previewPlaybackMode;
    }

    void DustgrooveGeneratorAudioProcessor::setPreviewLoopRange (std::optional<PreviewLoopRange> range)
    {
        editProject (false, [this, &range] (PatternProject& p)
                     {
                         p.setPreviewLoopRange (range);

                         // A running preview restarts only in mode 1. In other modes the range is
                         // stored and the current playback goes on undisturbed.
                         if (previewPlaying && p.previewPlaybackMode == 1)
                         {
                             updatePlaybackStart();
                             voicePool.reset();
                         }

                         return true; });
    }

    std::optional<PreviewLoopRange> DustgrooveGeneratorAudioProcessor::getPreviewLoopRange() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);

        // An empty or reversed range counts as none: 960 to 960 gives nullopt, as does 960 to 480.
        if (project.previewLoop.has_value() && project.previewLoop->endTick > project.previewLoop->startTick)
            return project.previewLoop;

        return std::nullopt;
    }

    // Converts the sample position into a fractional step within the pattern, or -1 when nothing
    // is playing or the loop has no length. Callers must test for the negative value before using
    // it as a position.
    float DustgrooveGeneratorAudioProcessor::getPlayheadStep() const
    {
        const std::lock_guard<std::mutex> lock (projectMutex);

        if (! previewPlaying)
            return -1.0f;

        const auto loop = loopLengthSamples();
        const auto steps = std::max (project.settings.bars * stepsPerBar, 1);

        // Must come before the modulo below, where a zero divisor would be undefined.
        if (loop <= 0)
            return -1.0f;

        // In C++ % keeps the sign of the left operand, so a negative position needs the second
        // pass: with a loop of 1000, -100 gives -100, then 900, and stays 900.
        const auto position = ((playPosition % loop) + loop) % loop;
        // The multiplication is done in double so the fraction survives: position 250 in a loop of
        // 1000 with 30 steps gives 7.5.
        return (float) ((double) position * steps / (double) loop);
    }

    void DustgrooveGeneratorAudioProcessor::syncBarsFromParameter()
    {
        editProject (true, [this] (PatternProject& p)
                     {
                         // Only the bar count is taken over from the parameters here; the other
                         // project settings are left to the edits that refresh them all. The
                         // rebuild then fits the events to the new length.
                         p.setBars (readSettingsSnapshot (hostPosition).bars);
                         return true; });
    }

    SpectrumSnapshot DustgrooveGeneratorAudioProcessor::getSpectrumSnapshot() const noexcept
    {
        // Does not touch the project or its mutex, so an editor polling the display never waits
        // for an edit.
        return spectrumAnalyser.getSnapshot();
    }
} // namespace dsg
