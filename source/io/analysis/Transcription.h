#pragma once

#include "model/AnalysisRecords.h"

#include <vector>

namespace dsg
{
    // Turns the per-step lane scores into discrete drum hits and bass notes.

    struct TranscribedHits
    {
        std::vector<TranscribedHit> drumHits; // by step; within a step kick, snare, hat, percussion
        std::vector<TranscribedHit> bassHits;
        bool hasDrumHits = false;
        bool hasBassHits = false;
    };

    // A note of the bass curve: its first and last step and the curve's peak over them.
    struct BassNoteSpan
    {
        int first = 0;
        int last = 0;
        float peak = 0.0f;
    };

    // Walks a normalised bass curve: a note starts above 0.54, or at a local peak above 0.42, and is
    // held while the next step stays above 0.28.
    std::vector<BassNoteSpan> findBassNoteSpans (const std::vector<float>& curve);

    // Sub808 notes (lane type 10) where the smoothed bass score peaks, each held while the score
    // stays up, with a pitch estimated from the audio of its steps.
    std::vector<TranscribedHit> transcribeBassNotes (const std::vector<float>& mono, double sampleRate, const StepEnergyAnalysis& analysis, const DetectedHitList& hits);

    // The MIDI note of the strongest period between 40 and 220 Hz in the audio of steps
    // firstStep..lastStep; 36 when the segment is too short or has no clear pitch.
    int estimateBassPitch (const std::vector<float>& mono, double sampleRate, const StepEnergyAnalysis& analysis, int firstStep, int lastStep);

    // The drum hits of the steps (when the request transcribes drums) and a copy of the bass notes
    // (when it transcribes bass).
    TranscribedHits transcribeHits (const DetectedHitList& hits, const std::vector<TranscribedHit>& bassNotes, const SampleAnalysisRequest& request);

    // Replaces the hit of the same lane and step when the new one is stronger, else appends it.
    void upsertHit (std::vector<TranscribedHit>& hits, const TranscribedHit& hit);
} // namespace dsg
