/*
 * Answers the sample-apply calls with default results and touches no project; only
 * describeApplyWeights does real work, turning the weights into one line of text.
 */
#include "processor/SampleApplyStandIn.h"

#include <algorithm>

namespace dsg::standin
{
    bool SampleCopyLanes::empty() const noexcept
    {
        // Only notes count: a result with bars or boundaries set but no notes in its lanes is
        // still empty.
        return std::all_of (lanes.begin(), lanes.end(), [] (const std::vector<NoteEvent>& notes)
                            { return notes.empty(); });
    }

    SampleCopyLanes buildSampleCopyLanes (const SampleAnalysisResult&)
    {
        return {};
    }

    SampleApplyResult applySampleResult (PatternProject&, const SampleCopyLanes&, const SampleApplyWeights&)
    {
        return {};
    }

    juce::String describeApplyWeights (const SampleApplyWeights& weights)
    {
        // The fixed two places keep trailing zeros, so 0.3 reads "0.30".
        const auto twoDecimals = [] (float value)
        { return juce::String (value, 2); };

        auto text = "drums sample " + twoDecimals (weights.drumsSample) + " / genre " + twoDecimals (weights.drumsGenre)
                    + " | bass sample " + twoDecimals (weights.bassSample) + " / genre " + twoDecimals (weights.bassGenre)
                    + " | fill " + twoDecimals (weights.fill);

        if (weights.exact)
            text << " | exact";

        return text;
    }
} // namespace dsg::standin
