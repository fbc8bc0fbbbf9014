#pragma once

#include "model/PatternProject.h"
#include "io/analysis/SampleApply.h"

#include <juce_core/juce_core.h>

namespace dsg
{
    // The close of a sample apply that changed lanes: the "Classic rules" pass unless the apply copies
    // exactly (its changed lanes join `result`), then the baseline of every changed lane. Returns the
    // result line, and the Classic-rules line when that pass ran.
    juce::String finishSampleApply (PatternProject& project, bool exactCopyWeights, SampleApplyResult& result);
} // namespace dsg
