/*
 * Turns an event's time in pattern samples into a sample index inside the stretch that plays it.
 */
#include "processor/PatternWindow.h"

namespace dsg
{
    int PatternPass::offsetOf (double patternSample) const noexcept
    {
        // The added share lifts 9.99995 to sample 10 instead of 9.
        const auto at = std::floor ((patternSample - sampleOrigin) * blockSamplesPerPatternSample + patternWindowDetail::roundingError);
        return (int) std::clamp (at, (double) firstSample, (double) std::max (firstSample, endSample - 1));
    }
} // namespace dsg
