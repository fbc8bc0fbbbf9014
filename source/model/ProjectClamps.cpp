/*
 * Forces the values of a pattern project into their working ranges, changing them in place.
 * Numbers out of range mostly move to the nearest limit; note lists are also sorted and cut to the
 * lane limit, and the lists of one track are made to agree with each other. Two repairs lean on
 * other project state: tick ranges are measured against settings.bars and the track selection
 * against the number of tracks, so those have to be final beforehand.
 */
#include "model/ProjectNormalisation.h"
#include "model/ProjectTree.h"
#include "model/ValueClamps.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dsg
{
    namespace
    {
        constexpr float maxStyleMultiplier = 2.0f;
        constexpr int maxBars = 16;
        constexpr float maxLaneVolume = 1.5f;

        constexpr int maxPitch = 127;
        // The last step of 16 bars with 16 steps each.
        constexpr int maxStep = 255;
        constexpr int maxLengthSteps = 64;
        constexpr int maxVelocity = 127;
        constexpr int maxMicroOffset = 960; // one quarter note either way
        constexpr int maxImportanceWeight = 100;

        constexpr float maxWidth = 2.0f;
        constexpr int lastStereoFieldOrder = 3;
        constexpr float minBandFreqHz = 20.0f;
        constexpr float maxBandFreqHz = 20000.0f;
        constexpr float maxBandGainDb = 24.0f;
        constexpr float minBandQ = 0.1f;
        constexpr float maxBandQ = 10.0f;
        constexpr int lastBandShape = 2;
        constexpr float minTransientGainDb = -6.0f;
        constexpr float maxTransientGainDb = 12.0f;

        float clampUnit (float value) noexcept { return clampStoredFloat (0.0f, 1.0f, value); }

        // The pattern length in ticks, at least 1. Kept inside int so that a clamped tick plus one
        // still fits.
        std::int64_t patternTicks (const PatternProject& project) noexcept
        {
            // Two bars give 7680 ticks; zero or negative bars give 1, so that total - 1 in
            // clampTickRange is not negative.
            const auto ticks = static_cast<std::int64_t> (project.settings.bars) * ticksPerBar;
            return juce::jlimit<std::int64_t> (1, std::numeric_limits<int>::max(), ticks);
        }

        // Fits a tick range into the pattern: start 0..T-1, end start+1..T.
        void clampTickRange (int& startTick, int& endTick, std::int64_t total) noexcept
        {
            // An inverted or empty range becomes one tick long rather than being removed. With a
            // total of 3840, 1000..500 becomes 1000..1001 and 5000..5200 becomes 3839..3840. As
            // start is at most total - 1, start + 1 still lies within the pattern.
            const auto start = startTick < 0 ? std::int64_t { 0 } : std::min<std::int64_t> (startTick, total - 1);
            const auto end = endTick < start + 1 ? start + 1 : std::min<std::int64_t> (endTick, total);
            startTick = static_cast<int> (start);
            endTick = static_cast<int> (end);
        }

        template <typename Note>
        void clampNoteFields (Note& note)
        {
            // Each field is limited by itself, without the bar count. Unlike sanitiseNote this
            // does not recombine step and offset: step 0 with offset -50 keeps both values, and a
            // step beyond a short pattern stays as long as it is at most 255.
            note.pitch = juce::jlimit (0, maxPitch, note.pitch);
            note.step = juce::jlimit (0, maxStep, note.step);
            note.length = juce::jlimit (1, maxLengthSteps, note.length);
            note.velocity = juce::jlimit (1, maxVelocity, note.velocity);
            note.microOffset = juce::jlimit (-maxMicroOffset, maxMicroOffset, note.microOffset);
            note.semanticRole = note.semanticRole.trim();
        }
    } // namespace

    void clampStyleMultipliers (StyleControls& styleControls)
    {
        for (auto& multiplier : styleControls.styleMultipliers)
            multiplier = clampStoredFloat (0.0f, maxStyleMultiplier, multiplier);
    }

    void clampProjectCounters (PatternProject& project)
    {
        project.generationCounter = std::max (0, project.generationCounter);
        project.mutationCounter = std::max (0, project.mutationCounter);
        project.phraseLengthBars = juce::jlimit (1, maxBars, project.phraseLengthBars);
        clampSoundLayerRanges (project.globalSound);
    }

    void clampTrackSettings (LaneTrack& track)
    {
        track.sub808Settings = clampSub808LaneSettings (track.sub808Settings);

        track.templateId = std::max (0, track.templateId);
        track.variationId = std::max (0, track.variationId);
        track.mutationDepth = clampUnit (track.mutationDepth);
        track.laneVolume = clampStoredFloat (0.0f, maxLaneVolume, track.laneVolume);
        track.selectedSampleIndex = std::max (0, track.selectedSampleIndex);

        clampSoundLayerRanges (track.sound);

        // Without the flag no settings were captured, and performanceBase is left as it is.
        if (track.hasPerformanceBase)
            clampGenerationSettings (track.performanceBase);
    }

    void clampSoundLayerRanges (SoundLayerState& layer)
    {
        layer.pan = clampStoredFloat (-1.0f, 1.0f, layer.pan);
        layer.width = clampStoredFloat (0.0f, maxWidth, layer.width);
        layer.stereoFieldOrder = juce::jlimit (0, lastStereoFieldOrder, layer.stereoFieldOrder);
        layer.stereoFieldFocus = clampUnit (layer.stereoFieldFocus);
        layer.stereoFieldEdge = clampUnit (layer.stereoFieldEdge);
        layer.stereoFieldLowCenterProtect = clampUnit (layer.stereoFieldLowCenterProtect);
        layer.stereoFieldAirSpread = clampUnit (layer.stereoFieldAirSpread);
        layer.eq.selectedBand = clampEqBandIndex (layer.eq.selectedBand);

        for (auto& band : layer.eq.bands)
        {
            band.freqHz = clampStoredFloat (minBandFreqHz, maxBandFreqHz, band.freqHz);
            band.gainDb = clampStoredFloat (-maxBandGainDb, maxBandGainDb, band.gainDb);
            band.q = clampStoredFloat (minBandQ, maxBandQ, band.q);
            band.shape = juce::jlimit (0, lastBandShape, band.shape);
        }

        layer.compression = clampUnit (layer.compression);
        sanitiseDrumReverbSettings (layer.drumReverb);
        layer.drumTransient.attack = clampUnit (layer.drumTransient.attack);
        layer.drumTransient.sustain = clampUnit (layer.drumTransient.sustain);
        layer.drumTransient.gainDb = clampStoredFloat (minTransientGainDb, maxTransientGainDb, layer.drumTransient.gainDb);
        layer.reverb = clampUnit (layer.reverb);
        layer.gate = clampUnit (layer.gate);
        layer.transient = clampUnit (layer.transient);
        layer.drive = clampUnit (layer.drive);

        sanitiseLaneSound (layer);
    }

    // Works on its own copy, because the layer comes in by value: the caller's layer keeps its
    // unclamped values and its chaosReseed flag, while the returned one has the flag cleared.
    SoundLayerState soundLayerForProcessing (SoundLayerState layer)
    {
        clampSoundLayerRanges (layer);
        layer.monstaFx.chaosReseed = false;
        return layer;
    }

    void sanitiseLaneNotes (std::vector<NoteEvent>& notes, int laneType)
    {
        // Null for a type outside the table; a pitch of 0 then stays 0.
        const auto* row = getLaneTypeInfo (laneType);

        for (auto& note : notes)
        {
            // Runs before the pitch test, so a negative pitch also counts as unset: on a Kick
            // lane, -5 becomes 0 and then 36.
            clampNoteFields (note);

            // A pitch of 0 counts as unset.
            if (note.pitch == 0 && row != nullptr)
                note.pitch = row->defaultMidiNote;

            if (laneType != LaneType::Sub808)
            {
                note.isSlide = false;
                note.isLegato = false;
                note.glideToNext = false;
            }
        }

        sortNotes (notes);
        keepWithinLaneNoteLimit (notes);
    }

    void sanitiseSub808Notes (std::vector<Sub808NoteEvent>& notes)
    {
        // A pitch of 0 stays 0 here; the default note is filled in for lists of NoteEvent only.
        for (auto& note : notes)
            clampNoteFields (note);

        sortNotes (notes);
        keepWithinLaneNoteLimit (notes);
    }

    void normaliseTrackNotes (LaneTrack& track)
    {
        // Comes first because the 808 list and the baselines may be filled from these notes below.
        sanitiseLaneNotes (track.notes, track.type);

        if (track.type != LaneType::Sub808)
        {
            track.sub808Notes.clear();
            sanitiseLaneNotes (track.baseNotes, track.type);
            track.sub808BaseNotes.clear();

            // A lane with notes but no baseline takes its repaired notes as the baseline; an
            // existing baseline is kept.
            if (track.baseNotes.empty() && ! track.notes.empty())
                track.baseNotes = track.notes;

            return;
        }

        // An 808 list that has notes wins over the drum list, whose content is replaced at the
        // end.
        if (track.sub808Notes.empty() && ! track.notes.empty())
            track.sub808Notes = toSub808Notes (track.notes);

        sanitiseSub808Notes (track.sub808Notes);

        // The baseline comes from the first source that has notes: the 808 baseline, the drum
        // baseline, then the current 808 notes. baseNotes was not sanitised on this path, so the
        // repair after this block covers the converted notes too.
        if (track.sub808BaseNotes.empty())
        {
            if (! track.baseNotes.empty())
                track.sub808BaseNotes = toSub808Notes (track.baseNotes);
            else
                track.sub808BaseNotes = track.sub808Notes;
        }

        sanitiseSub808Notes (track.sub808BaseNotes);
        // Both drum lists are rebuilt from the repaired 808 lists, which clears any ghost flags.
        track.notes = toNoteEvents (track.sub808Notes);
        track.baseNotes = toNoteEvents (track.sub808BaseNotes);
    }

    void normaliseAuthoring (PatternProject& project)
    {
        auto& authoring = project.authoring;
        authoring.trackPreferences.erase (juce::String());

        for (auto& [laneId, p] : authoring.trackPreferences)
        {
            p.preferredDensity = clampUnit (p.preferredDensity);
            p.anchorPreserveRatio = clampUnit (p.anchorPreserveRatio);
            p.allowedSilence = clampUnit (p.allowedSilence);
            p.humanizeAmount = clampUnit (p.humanizeAmount);
            p.repetitionTolerance = clampUnit (p.repetitionTolerance);
            p.fillAggressiveness = clampUnit (p.fillAggressiveness);
        }

        authoring.noteMetadata.erase (juce::String());

        // The loop head has no increment: erase returns the entry after the removed one, so the
        // step forward is made at the end of the body and no iterator to an erased entry is used.
        for (auto entry = authoring.noteMetadata.begin(); entry != authoring.noteMetadata.end();)
        {
            for (auto& n : entry->second)
            {
                n.step = juce::jlimit (0, maxStep, n.step);
                n.microOffset = juce::jlimit (-maxMicroOffset, maxMicroOffset, n.microOffset);
                n.pitch = juce::jlimit (0, maxPitch, n.pitch);
                n.length = juce::jlimit (1, maxLengthSteps, n.length);
                n.importanceWeight = juce::jlimit (0, maxImportanceWeight, n.importanceWeight);
            }

            entry = entry->second.empty() ? authoring.noteMetadata.erase (entry) : std::next (entry);
        }

        const auto total = patternTicks (project);

        // Blocks are fitted one at a time; their order and overlaps are left alone.
        for (auto& block : authoring.phraseBlocks)
        {
            clampTickRange (block.startTick, block.endTick, total);
            block.role = block.role.trim();
        }
    }

    void clampPreviewAndLoop (PatternProject& project)
    {
        project.previewStartStep = std::max (0, project.previewStartStep);
        project.previewPlaybackMode = juce::jlimit (0, 1, project.previewPlaybackMode);

        // An inverted loop becomes one tick long here, whereas setPreviewLoopRange clears it.
        if (project.previewLoop.has_value())
            clampTickRange (project.previewLoop->startTick, project.previewLoop->endTick, patternTicks (project));
    }

    void clampTrackSelection (PatternProject& project)
    {
        const auto count = static_cast<int> (std::min<size_t> (project.tracks.size(), std::numeric_limits<int>::max()));

        // Handled apart because count - 1 would be -1 and the limits below would be inverted.
        if (count == 0)
        {
            project.selectedTrackIndex = -1;
            project.soundModuleTrackIndex = -1;
            return;
        }

        // With three tracks, a selected index of 7 becomes 2. The sound module index may also be
        // -1, which stands for the global layer, so its lower limit differs.
        project.selectedTrackIndex = juce::jlimit (0, count - 1, project.selectedTrackIndex);
        project.soundModuleTrackIndex = juce::jlimit (-1, count - 1, project.soundModuleTrackIndex);
    }
} // namespace dsg
