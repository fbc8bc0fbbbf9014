/*
 * Prunes first where the weights allow it and captures baselines second, so the baselines hold the
 * notes as the pruning left them.
 */
#include "processor/PostGenerationPass.h"

#include "generation/ClassicRules.h"

namespace dsg
{
    juce::String finishSampleApply (PatternProject& project, bool exactCopyWeights, SampleApplyResult& result)
    {
        ClassicRulesResult classic;

        if (! exactCopyWeights)
        {
            classic = applyClassicRules (project);
            result.changedLaneTypes.insert (classic.changedLaneTypes.begin(), classic.changedLaneTypes.end());
        }

        // Needs the merged set: a lane that only the pruning changed gets its new baseline too.
        project.capturePerformanceBase (result.changedLaneTypes);

        auto text = describeSampleApplyResult (result);

        if (classic.active)
            text << "\nClassic rules: pruned " << classic.prunedCount << " decorative notes";

        return text;
    }
} // namespace dsg
