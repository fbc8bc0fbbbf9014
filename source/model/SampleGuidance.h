#pragma once

#include "model/AnalysisRecords.h"

namespace dsg
{
    // How sample evidence and genre rules mix; the "sample_apply_mode" choice index.
    enum SampleApplyMode : int
    {
        GenreFirst = 0,
        Blend = 1,
        SampleFirst = 2,
        ExactCopy = 3
    };

    // Weights of an apply mode, each 0..1.
    struct SampleApplyWeights
    {
        float drumsSample = 0.6f; // weight of copied notes on drum lanes
        float drumsGenre = 0.6f; // weight of genre notes on drum lanes
        float bassSample = 0.65f; // the same on the Sub808 lane
        float bassGenre = 0.55f;
        float fill = 0.35f; // share of genre notes let into a sample-dominated lane
        bool exact = false; // the lane becomes exactly the copied notes
    };

    // The audio-analysis guidance handed to the engines. The processor keeps the current one and copies
    // it into the project before every generation; it is never stored with the project.
    struct SampleGuidance
    {
        bool valid = false;
        StepEvidenceGrid stepEvidence;
        DetectedHitList detectedHits;
        SampleEvidenceLists copyEvidence;
        LaneEvidenceCurves laneEvidence;
        float supportContrast = 0.5f; // the "Support vs Contrast" amount
        float reactivity = 0.7f;
        int applyMode = SampleApplyMode::Blend;
        SampleApplyWeights applyWeights;
        bool copyBiasDrums = false;
        bool copyBiasBass = false;
    };
} // namespace dsg
