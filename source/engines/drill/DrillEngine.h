#pragma once

#include "model/PatternProject.h"

#include <set>

namespace dsg
{
    // The Drill genre engine. It holds no state; the processor keeps one instance and calls it by genre.
    // Generation is not written yet: every operation leaves the project as it is.
    class DrillEngine
    {
    public:
        void generate (PatternProject& project);
        void generateLanes (PatternProject& project, const std::set<int>& laneTypes, int salt);
    };
} // namespace dsg
