#pragma once

#include "model/PatternProject.h"

namespace dsg
{
    // The Trap genre engine. It holds no state; the processor keeps one instance and calls it by genre.
    // Generation is not written yet: every operation leaves the project as it is.
    class TrapEngine
    {
    public:
        void generate (PatternProject& project);
        void mutate (PatternProject& project);
        void regenerateLaneVariation (PatternProject& project, int laneType);
    };
} // namespace dsg
