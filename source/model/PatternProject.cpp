/*
 * Looks up and edits the lanes of a pattern project while keeping its dependent values in step.
 * The note setters find the first track of a type, take over the new list, sanitise it against
 * settings.bars, sort it and cut it to the lane limit. On the Sub808 lane the 808 list is the
 * source, and the drum list is rebuilt from it whenever these functions change it. A new bar count
 * runs the same repair over the tracks and then refits the preview.
 */
#include "model/PatternProject.h"

#include <algorithm>
#include <cstdint>

namespace dsg
{
    namespace
    {
        constexpr int maxBars = 16;

        template <typename Project>
        auto findTrackForLaneIn (Project& project, const juce::String& laneId) -> decltype (&project.tracks.front())
        {
            // Tracks without a lane id are passed over, so an empty laneId does not match them.
            for (auto& track : project.tracks)
                if (track.laneId.isNotEmpty() && track.laneId == laneId)
                    return &track;

            const auto* entry = project.runtimeLaneProfile.findLane (laneId);

            if (entry == nullptr || ! entry->runtimeTrackType.has_value())
                return nullptr;

            return project.firstTrackOfType (*entry->runtimeTrackType);
        }

        std::int64_t startTickOf (int step, int microOffset) noexcept
        {
            return static_cast<std::int64_t> (step) * ticksPerStep + microOffset;
        }

        // Sorted, and no longer than a lane holds.
        template <typename Note, typename Sanitise>
        void sanitiseAndSort (std::vector<Note>& notes, int bars, Sanitise sanitise)
        {
            // Sanitising can move a note to another step, so it comes before the sort. The cut
            // comes last because it keeps the front of the list: the notes lost are the latest in
            // the pattern.
            for (auto& note : notes)
                sanitise (note, bars);

            sortNotes (notes);
            keepWithinLaneNoteLimit (notes);
        }

        // Drops the notes that start at or past the end, clamps the rest into the pattern and sorts.
        // Notes before the start (a negative offset on step 0) are clamped, not dropped.
        template <typename Note, typename Sanitise>
        void fitNotesToPattern (std::vector<Note>& notes, int bars, Sanitise sanitise)
        {
            const auto endTick = std::max<std::int64_t> (1, static_cast<std::int64_t> (bars) * ticksPerBar);

            // Dropping comes before clamping, which would otherwise pile the notes past the end
            // onto the last step. In one bar of 3840 ticks, step 16 with offset 0 goes, while step
            // 16 with offset -150 starts at 3690 and becomes step 15 with offset 90.
            notes.erase (std::remove_if (notes.begin(),
                                         notes.end(),
                                         [endTick] (const Note& n)
                                         { return startTickOf (n.step, n.microOffset) >= endTick; }),
                         notes.end());

            sanitiseAndSort (notes, bars, sanitise);
        }
    } // namespace

    LaneTrack* PatternProject::findTrackForLane (const juce::String& laneId)
    {
        return findTrackForLaneIn (*this, laneId);
    }

    const LaneTrack* PatternProject::findTrackForLane (const juce::String& laneId) const
    {
        return findTrackForLaneIn (*this, laneId);
    }

    std::optional<int> PatternProject::getRuntimeTrackType (const juce::String& laneId) const
    {
        if (const auto* entry = runtimeLaneProfile.findLane (laneId))
            return entry->runtimeTrackType;

        return std::nullopt;
    }

    LaneTrack* PatternProject::firstTrackOfType (int laneType)
    {
        return const_cast<LaneTrack*> (std::as_const (*this).firstTrackOfType (laneType));
    }

    const LaneTrack* PatternProject::firstTrackOfType (int laneType) const
    {
        for (const auto& track : tracks)
            if (track.type == laneType)
                return &track;

        return nullptr;
    }

    void PatternProject::setBars (int newBars)
    {
        const auto bars = juce::jlimit (1, maxBars, newBars);
        settings.bars = bars;
        phraseLengthBars = std::min (juce::jlimit (1, maxBars, phraseLengthBars), bars);

        for (auto& track : tracks)
        {
            fitNotesToPattern (track.notes, bars, sanitiseNote);
            fitNotesToPattern (track.baseNotes, bars, sanitiseNote);
            fitNotesToPattern (track.sub808Notes, bars, sanitiseSub808Note);
            fitNotesToPattern (track.sub808BaseNotes, bars, sanitiseSub808Note);

            if (track.type == LaneType::Sub808)
            {
                // Replaces the drum lists fitted above, so an empty 808 list leaves an empty drum
                // list as well.
                track.notes = toNoteEvents (track.sub808Notes);
                track.baseNotes = toNoteEvents (track.sub808BaseNotes);
            }

            if (track.hasPerformanceBase)
                track.performanceBase.bars = bars;
        }

        previewStartStep = juce::jlimit (0, std::max (0, bars * stepsPerBar - 1), previewStartStep);
        // Reads settings.bars, so it needs the new count stored above. After a cut to one bar, a
        // loop of 7680..11520 shrinks to the last tick, 3839..3840.
        setPreviewLoopRange (previewLoop);
    }

    void PatternProject::setLaneNotes (int laneType, std::vector<NoteEvent> notes)
    {
        if (laneType == LaneType::Sub808)
        {
            setSub808Notes (LaneType::Sub808, toSub808Notes (notes));
            return;
        }

        auto* track = firstTrackOfType (laneType);

        if (track == nullptr || track->locked || ! track->enabled)
            return;

        track->notes = std::move (notes);
        sanitiseAndSort (track->notes, std::max (1, settings.bars), sanitiseNote);
    }

    void PatternProject::setSub808Notes (int laneType, std::vector<Sub808NoteEvent> notes)
    {
        auto* track = firstTrackOfType (laneType);

        if (track == nullptr || track->locked || ! track->enabled || track->type != LaneType::Sub808)
            return;

        track->sub808Notes = std::move (notes);
        sanitiseAndSort (track->sub808Notes, std::max (1, settings.bars), sanitiseSub808Note);
        // Derived after the repair, so both lists hold the same clamped, sorted and cut notes.
        track->notes = toNoteEvents (track->sub808Notes);
    }

    void PatternProject::setSub808LaneSettings (int laneType, const Sub808LaneSettings& newSettings)
    {
        // Neither the lock nor the enabled flag is asked here, unlike in the note setters.
        auto* track = firstTrackOfType (laneType);

        if (track == nullptr || track->type != LaneType::Sub808)
            return;

        track->sub808Settings = clampSub808LaneSettings (newSettings);
    }

    void PatternProject::setPreviewLoopRange (std::optional<PreviewLoopRange> range)
    {
        // The test looks at the range as given, before clamping, and subtracts in 64 bits because
        // the distance between two ints can exceed an int.
        if (! range.has_value() || static_cast<std::int64_t> (range->endTick) - range->startTick <= 0)
        {
            previewLoop.reset();
            return;
        }

        const auto total = std::max<std::int64_t> (1, static_cast<std::int64_t> (settings.bars) * ticksPerBar);
        const auto start = range->startTick < 0 ? std::int64_t { 0 } : std::min<std::int64_t> (range->startTick, total - 1);
        // The end stays at least one tick after the start: in one bar, -100..5000 becomes 0..3840
        // and -500..-100 becomes 0..1.
        const auto end = range->endTick < start + 1 ? start + 1 : std::min<std::int64_t> (range->endTick, total);

        previewLoop = PreviewLoopRange { static_cast<int> (start), static_cast<int> (end) };
    }

    void PatternProject::setSoundModuleTrack (std::optional<int> laneType)
    {
        soundModuleTrackIndex = -1;

        if (! laneType.has_value())
            return;

        // The index is the track's position in the vector, so it stays right only while no track
        // is inserted, removed or moved before it.
        if (const auto* track = firstTrackOfType (*laneType))
            soundModuleTrackIndex = static_cast<int> (track - tracks.data());
    }

    void PatternProject::setTrackSoundLayer (int laneType, const SoundLayerState& layer)
    {
        if (auto* track = firstTrackOfType (laneType))
            track->sound = layer;
    }

    PatternProject makeDefaultPatternProject()
    {
        PatternProject project;
        // The lane order and the tracks are both built from this profile, so it has to be filled
        // first.
        project.runtimeLaneProfile = runtimeLaneRegistry();

        for (const auto& entry : project.runtimeLaneProfile.lanes)
            project.runtimeLaneOrder.push_back (entry.laneId);

        project.tracks = buildTracksForLaneProfile (project.runtimeLaneProfile);
        project.phraseLengthBars = project.settings.bars;
        return project;
    }
} // namespace dsg
