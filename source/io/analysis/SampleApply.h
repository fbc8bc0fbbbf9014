#pragma once

#include "model/AnalysisRecords.h"
#include "model/PatternProject.h"

#include <array>
#include <set>
#include <vector>

namespace dsg
{
    // Copies or blends the transcription of an analysed loop into a project's lanes by the weights of
    // the four sample-apply modes (SampleApplyMode).

    // The notes an analysed loop gives each lane.
    struct SampleCopyLanes
    {
        int bars = 0; // 0..16
        std::array<std::vector<NoteEvent>, laneTypeCount> lanes; // by lane type; the bass notes at Sub808
        std::vector<int> boundaries; // section starts in bars, ascending, no duplicates

        bool empty() const noexcept;
    };

    // What merging the copy lanes into a project did.
    struct SampleApplyResult
    {
        int copied = 0; // lanes that were empty and took copied notes (or, copying exactly, any lane that took notes)
        int blended = 0;
        int cleared = 0;
        bool exactCopy = false;
        std::set<int> changedLaneTypes;
    };

    // The weights of an apply mode (any unknown mode is Blend). In the analysis mode "Extract / Copy"
    // every mode but Exact Copy leans further toward the sample.
    SampleApplyWeights sampleApplyWeights (int applyMode, int analysisMode);

    // "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30", then " | exact"
    // when the weights copy exactly.
    juce::String describeApplyWeights (const SampleApplyWeights& weights);

    // A transcribed hit as a "sample_copy" note on the grid (no micro-offset, no 808 flags).
    NoteEvent makeSampleCopyNote (const TranscribedHit& hit, bool isBass);

    // One deduplicated note list per lane type; the bar count is the analysis' or, without one, the
    // bars that the hits reach (at most 16).
    SampleCopyLanes buildSampleCopyLanes (const SampleAnalysisResult& analysis);

    // How much a note matters when copied and genre notes compete: loudness, a strong position for the
    // lane, backbone and anchor roles, copied notes, late secondary notes; ghosts a little less.
    float sampleNoteImportance (int laneType, const NoteEvent& note, bool fromSample);

    // The notes by importance (to a thousandth), then step, then pitch.
    std::vector<NoteEvent> sortNotesByImportance (const std::vector<NoteEvent>& notes, int laneType, bool fromSample);

    // Sorts by step and pitch and keeps the loudest note of each step and pitch.
    void dedupeByStepAndPitch (std::vector<NoteEvent>& notes);

    // A lane's new notes from its genre notes and copied notes: the exact copy, the copy with a few
    // genre notes let in, or the genre notes with the copied notes that win their steps.
    std::vector<NoteEvent> mergeLaneNotes (const std::vector<NoteEvent>& genreNotes, const std::vector<NoteEvent>& copiedNotes, int laneType, const SampleApplyWeights& weights);

    // Merges each lane's copied notes into the first unlocked track of its type. Copied notes at or
    // beyond the end of the project's pattern are dropped. Lanes whose notes would not change are not
    // touched.
    SampleApplyResult applySampleResult (PatternProject& project, const SampleCopyLanes& lanes, const SampleApplyWeights& weights);

    // "Sample apply result: copied 1 | blended 2 | cleared 0", then " | exact copy" for an exact copy.
    juce::String describeSampleApplyResult (const SampleApplyResult& result);
} // namespace dsg
