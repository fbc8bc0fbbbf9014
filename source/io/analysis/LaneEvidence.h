#pragma once

#include "io/analysis/Transcription.h"

#include <vector>

namespace dsg
{
    // Condenses the lane scores and transcribed hits of a loop into six smooth per-step curves, the
    // kick and snare anchors, the section boundaries and whether drums and bass are present.

    std::vector<float> kickEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);
    std::vector<float> snareEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);
    std::vector<float> hatEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);
    std::vector<float> openHatEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);
    std::vector<float> percEvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);
    std::vector<float> sub808EvidenceCurve (const DetectedHitList& steps, const TranscribedHits& hits);

    LaneEvidenceCurves buildLaneEvidence (const DetectedHitList& steps, const TranscribedHits& hits, const std::vector<int>& boundaries);
} // namespace dsg
