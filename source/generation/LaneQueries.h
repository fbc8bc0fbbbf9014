#pragma once

#include "model/GenerationSettings.h"
#include "model/LaneTrack.h"

namespace dsg
{
    // Small note, lane and tempo helpers that several engines share.

    // A note with an empty role and no slide, legato or glide.
    inline NoteEvent makeNote (int pitch, int step, int length, int velocity, int microOffset, bool isGhost)
    {
        NoteEvent note;
        note.pitch = pitch;
        note.step = step;
        note.length = length;
        note.velocity = velocity;
        note.microOffset = microOffset;
        note.isGhost = isGhost;
        return note;
    }

    // Position of a step inside its bar, 0..15 also for negative steps.
    inline int positionInBar (int step) noexcept
    {
        return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar;
    }

    // The default MIDI note of the lane type's table row, or the fallback for a type without a row.
    int laneDefaultNote (int laneType, int fallbackNote);

    // Whether the Snare or ClapGhost track (either may be null) holds a non-ghost note on the note's step.
    bool hasNonGhostHitAtStep (const LaneTrack* snare, const LaneTrack* clapGhost, const NoteEvent& note);

    // Tempo thresholds of a half-time reading, in bpm.
    struct HalfTimeThresholds
    {
        float awareDouble = 0.0f; // "Half-time Aware": level 2 from here, else 1
        float autoDouble = 0.0f; // "Auto": level 2 from here
        float autoSingle = 0.0f; // "Auto": level 1 from here, else 0
    };

    // How far a tempo reads as half-time: 0 under "Original", else 0, 1 or 2 by the bpm (clamped to
    // 40..240) and the thresholds of the tempo interpretation.
    int halfTimeLevel (const GenerationSettings& settings, const HalfTimeThresholds& thresholds) noexcept;
} // namespace dsg
