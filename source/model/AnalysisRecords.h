#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dsg
{
    // Records of the audio analysis of one loop. The analysis in source/io fills them; the processor keeps
    // the last result and the project keeps copies in its SampleGuidance. Plain values.

    // What to analyse and which stages to run.
    struct SampleAnalysisRequest
    {
        enum SourceType : int
        {
            None = 0,
            LiveInput = 1,
            AudioFile = 2
        };

        // How an estimated tempo is folded; any other value acts as Auto.
        enum TempoHandling : int
        {
            Auto = 0,
            Half = 1,
            Double = 2,
            Orig = 3
        };

        int sourceType = None;
        int scanBars = 8; // bars of audio to analyse; below 1 counts as 1
        bool useTempoHint = true; // take the caller's tempo when it is above 20 BPM
        bool estimateTempo = true;
        int tempoHandling = Auto;
        bool detectSections = true;
        bool mixStereo = true;
        bool analyseSpectrum = true;
        bool detectHits = true;
        bool buildLaneCurves = true;
        bool transcribeBass = true;
        bool transcribeDrums = true;
        bool scoreFrameClasses = true;
        juce::String filePath;
    };

    // Tempo and per-16th-step curves of the loop. Step i lies in bar i / stepsPerBar.
    struct StepEnergyAnalysis
    {
        bool valid = false;
        double sampleRate = 44100.0;
        double bpm = 0.0;
        bool tempoFromRequest = false;
        bool bpmReliable = false; // false: the 120 BPM fallback
        int bars = 0;
        int stepsPerBar = 16;
        int stepCount = 0;
        std::vector<float> energy;
        std::vector<float> onset;
        std::vector<float> flux;
        std::vector<float> lowBand;
        std::vector<float> body;
        std::vector<float> highBand;
        std::vector<float> barDensity; // one value per bar: the share of busy steps
        std::vector<int> boundaries; // bar indices (1 and up) where a new section starts
        bool sparse = false;
        bool dense = false;
        bool transientRich = false;
        bool loopLike = false;
    };

    struct StepEvidenceCell
    {
        float energy = 0.0f;
        float onset = 0.0f;
        float flux = 0.0f;
        float lowBand = 0.0f;
        float body = 0.0f;
        float highBand = 0.0f;
        bool onQuarter = false;
        bool onOffbeatEighth = false;
        bool nearBoundary = false;
    };

    struct StepEvidenceGrid
    {
        int bars = 0;
        int stepsPerBar = 16;
        std::vector<StepEvidenceCell> cells; // one per step
        std::vector<float> barDensity;
    };

    // Hit evidence of one step; floats in 0..1.
    struct StepHitEvidence
    {
        float kickScore = 0.0f;
        float snareScore = 0.0f;
        float hatScore = 0.0f;
        float openHatScore = 0.0f;
        float percScore = 0.0f;
        float bassScore = 0.0f;
        float onset = 0.0f;
        float lowAttack = 0.0f;
        float midAttack = 0.0f;
        float highAttack = 0.0f;
        float lowEnergy = 0.0f;
        float midEnergy = 0.0f;
        float highEnergy = 0.0f;
        float attack = 0.0f;
        float sustain = 0.0f;
        float tonal = 0.0f;
        float transient = 0.0f;
        bool nearBoundary = false;
        bool onQuarter = false;
        bool onOffbeatEighth = false;
    };

    struct DetectedHitList
    {
        int bars = 0;
        int stepsPerBar = 16;
        std::vector<StepHitEvidence> steps; // every step has an entry, hit or not
    };

    // One transcribed drum hit or bass note; a default hit has the values of a default note.
    struct TranscribedHit
    {
        int laneType = 0;
        int step = 0; // from the start of the analysed audio
        int lengthSteps = 1;
        int velocity = 100;
        int pitch = 36;
        float strength = 0.0f;
        bool isGhost = false;
    };

    // A hit as the project's sample guidance keeps it.
    using SampleEvidenceCell = TranscribedHit;

    struct SampleEvidenceLists
    {
        std::vector<SampleEvidenceCell> drumHits;
        std::vector<SampleEvidenceCell> bassHits;
        bool hasDrumHits = false;
        bool hasBassHits = false;
    };

    // Per-step lane evidence in 0..1, with the kick and snare anchors and the section boundaries.
    struct LaneEvidenceCurves
    {
        std::vector<float> kick;
        std::vector<float> snare;
        std::vector<float> hats;
        std::vector<float> openHat;
        std::vector<float> perc;
        std::vector<float> sub808;
        std::vector<int> kickAnchors; // step indices
        std::vector<int> snareAnchors;
        std::vector<int> boundaries; // bar indices
        bool drumsPresent = false;
        bool bassPresent = false;
    };

    // Empties the nine lists and clears both flags.
    inline void clearLaneEvidenceCurves (LaneEvidenceCurves& curves)
    {
        curves = LaneEvidenceCurves {};
    }

    // The whole analysis of one file; stepAnalysis.valid is the validity of the result.
    struct SampleAnalysisResult
    {
        StepEnergyAnalysis stepAnalysis;
        StepEvidenceGrid stepGrid;
        DetectedHitList stepHits;
        std::vector<TranscribedHit> drumHits;
        std::vector<TranscribedHit> bassHits; // lane type 10
        bool hasDrumHits = false;
        bool hasBassHits = false;
        LaneEvidenceCurves laneEvidence;
    };
} // namespace dsg
