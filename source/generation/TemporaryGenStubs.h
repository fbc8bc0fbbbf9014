#pragma once

// TEMPORARY: stand-ins for the performance baselines, the per-bar pruning and the active substyle
// index that are being built on another branch. Delete this file (and its .cpp and the marked
// declaration in model/PatternProject.h) once that branch is merged.

#include "model/GenerationSettings.h"
#include "model/LaneTrack.h"

namespace dsg
{
    void captureLaneBaseline (LaneTrack& lane);
    float noteImportance (int laneType, const NoteEvent& note);
    int pruneNotesPerBar (LaneTrack& lane, int bars, int maxPerBar);
    int stubActiveSubstyleIndex (const GenerationSettings& settings) noexcept;
} // namespace dsg
