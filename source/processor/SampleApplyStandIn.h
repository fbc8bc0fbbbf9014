#pragma once

#include "model/AnalysisRecords.h"
#include "model/NoteEvent.h"
#include "model/PatternProject.h"

#include <array>
#include <set>
#include <vector>

namespace dsg::standin
{
    // Stand-ins for the sample-apply services of the audio analysis, which the post-generation pass
    // needs before that analysis exists. Delete this file once source/io offers them.

    // The notes an analysed loop gives each lane.
    struct SampleCopyLanes
    {
        int bars = 0; // 0..16
        std::array<std::vector<NoteEvent>, laneTypeCount> lanes; // by lane type; Sub808 at 10
        std::vector<int> boundaries; // section starts, in bars

        bool empty() const noexcept;
    };

    // What merging the copy lanes into a project did.
    struct SampleApplyResult
    {
        int copied = 0;
        int blended = 0;
        int cleared = 0;
        bool exactCopy = false;
        std::set<int> changedLaneTypes;
    };

    // No analysis is transcribed yet: always nothing to copy.
    SampleCopyLanes buildSampleCopyLanes (const SampleAnalysisResult& analysis);

    // Merges nothing yet: the project stays as it is and no lane counts as changed.
    SampleApplyResult applySampleResult (PatternProject& project, const SampleCopyLanes& lanes, const SampleApplyWeights& weights);

    // "drums sample 0.58 / genre 0.62 | bass sample 0.66 / genre 0.56 | fill 0.30", then " | exact"
    // when the weights copy exactly.
    juce::String describeApplyWeights (const SampleApplyWeights& weights);
} // namespace dsg::standin
