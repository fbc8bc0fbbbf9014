#pragma once

#include "model/PatternProject.h"

namespace dsg::standin
{
    // Stand-in for the groove re-shaping of the generation support, which block processing asks for
    // before it exists: it gives lanes without stored settings a baseline, then restores every
    // unlocked lane with stored settings to its baseline, where the real pass re-shapes it for the
    // groove controls. Delete this file once the project offers reapplyPerformanceParams.
    void reapplyPerformanceParams (PatternProject& project, const GenerationSettings& settings);
} // namespace dsg::standin
