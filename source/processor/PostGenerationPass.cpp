#include "processor/PostGenerationPass.h"

#include "generation/ClassicRules.h"

namespace dsg
{
    juce::String finishSampleApply (PatternProject& project, bool exactCopyWeights, standin::SampleApplyResult& result)
    {
        ClassicRulesResult classic;

        if (! exactCopyWeights)
        {
            classic = applyClassicRules (project);
            result.changedLaneTypes.insert (classic.changedLaneTypes.begin(), classic.changedLaneTypes.end());
        }

        project.capturePerformanceBase (result.changedLaneTypes);

        auto text = "Sample apply result: copied " + juce::String (result.copied) + " | blended " + juce::String (result.blended)
                    + " | cleared " + juce::String (result.cleared);

        if (result.exactCopy)
            text << " | exact copy";

        if (classic.active)
            text << "\nClassic rules: pruned " << classic.prunedCount << " decorative notes";

        return text;
    }
} // namespace dsg
