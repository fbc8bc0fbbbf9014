#pragma once

#include "model/LaneTrack.h"
#include "model/SampleGuidance.h"

#include <vector>

namespace dsg
{
    // Lane-type helpers of the engines' sample-evidence passes.

    // 0..10 unchanged, any other value 11.
    int normaliseLaneType (int laneType) noexcept;

    // The evidence cell of a step: cells[max (step, 0) mod cell count]. The grid must hold cells.
    const StepEvidenceCell& evidenceCellAt (const StepEvidenceGrid& grid, int step);

    // 0 hats and percussion, 1 snares, 2 kicks, 3 ride and cymbal, 4 Sub808, 5 anything else.
    int laneGroupOf (int laneType) noexcept;

    // The evidence curve value of a lane type at a step (wrapping around the curve; negative steps read
    // index 0); 0 for an empty curve or a type without a curve.
    float laneStepCurveValue (const SampleGuidance& guidance, int laneType, int step);

    // The strongest drum or bass hit of the lane type (kicks and snares match their ghost lanes) on
    // exactly this step; 0 when there is none.
    float maxCellStrength (const SampleGuidance& guidance, int laneType, int step);

    // Whether the sample lacks support for a note that is not on one of the lane's backbone steps.
    bool shouldDropNote (const SampleGuidance& guidance, int laneType, const NoteEvent& note);

    // Appends the strong hits of the lane type that the track lacks ("sample_copy" notes in copy mode,
    // "sample_hint" notes otherwise).
    void mergeEvidenceNotes (LaneTrack& track, const SampleGuidance& guidance, const std::vector<SampleEvidenceCell>& cells, bool copyMode);
} // namespace dsg
