#pragma once

#include "model/GenerationSettings.h"
#include "model/LaneTypes.h"
#include "model/NoteEvent.h"
#include "model/SoundLayerState.h"

#include <optional>
#include <vector>

namespace dsg
{
    // The most notes a lane holds in each of its note lists, wherever they come from: MIDI import,
    // editing, the stored state. Sixteen for every step of the longest pattern; real lanes hold far
    // fewer, and the host state of a project stays small enough to save at once.
    constexpr int maxLaneNotes = 4096;

    // Keeps the first maxLaneNotes of a sorted list. Returns how many were dropped.
    template <typename Note>
    int keepWithinLaneNoteLimit (std::vector<Note>& sortedNotes)
    {
        const auto excess = (int) sortedNotes.size() - maxLaneNotes;

        if (excess <= 0)
            return 0;

        sortedNotes.erase (sortedNotes.begin() + maxLaneNotes, sortedNotes.end());
        return excess;
    }

    // Whether a lane list can take `count` more notes. Editing refuses what it cannot take.
    template <typename Note>
    bool hasRoomForNotes (const std::vector<Note>& notes, int count) noexcept
    {
        return (int) notes.size() + count <= maxLaneNotes;
    }

    // What an overlapping 808 note does.
    enum Sub808OverlapMode : int
    {
        Retrigger = 0,
        Legato = 1,
        Glide = 2
    };

    // How 808 pitches follow the key and scale.
    enum ScaleSnapPolicy : int
    {
        SnapOff = 0,
        HighlightOnly = 1,
        ForceToScale = 2
    };

    // 808 voice and editing settings; only the Sub808 track uses them.
    struct Sub808LaneSettings
    {
        bool mono = true;
        bool cutItself = true;
        int glideTimeMs = 120; // 0..4000
        int overlapMode = Sub808OverlapMode::Retrigger;
        int scaleSnapPolicy = ScaleSnapPolicy::ForceToScale;
    };

    // The generated and played content of one typed lane of a project.
    struct LaneTrack
    {
        int type = LaneType::Kick;
        juce::String laneId; // id of the layout lane this track backs
        std::optional<int> runtimeTrackType; // lane type of that layout lane
        bool enabled = true;
        bool muted = false;
        bool solo = false;
        bool locked = false; // generation, mutation and note replacement leave the lane alone
        int templateId = 0;
        int variationId = 0;
        float mutationDepth = 0.0f;
        juce::String subProfile;
        juce::String laneRole;
        float laneVolume = 0.85f; // 0..1.5
        int selectedSampleIndex = 0;
        juce::String selectedSampleName;
        SoundLayerState sound;
        std::vector<NoteEvent> notes;
        std::vector<NoteEvent> baseNotes; // baseline that groove-control changes re-shape `notes` from
        std::vector<Sub808NoteEvent> sub808Notes; // the 808 edit list; `notes` is derived from it on Sub808
        std::vector<Sub808NoteEvent> sub808BaseNotes;
        GenerationSettings performanceBase; // settings in force when the baseline was captured
        bool hasPerformanceBase = false;
        Sub808LaneSettings sub808Settings;
    };

    // The settings with the glide time in 0..4000 ms and the overlap mode and scale snap policy in 0..2.
    Sub808LaneSettings clampSub808LaneSettings (Sub808LaneSettings settings) noexcept;

    // The track's 808 edit list, or its drum notes converted when that list is empty.
    std::vector<Sub808NoteEvent> sub808NotesOfTrack (const LaneTrack& track);
} // namespace dsg
