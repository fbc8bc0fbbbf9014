#include "engines/drill/DrillEngine.h"

namespace dsg
{
    void DrillEngine::generate (PatternProject&) {}

    void DrillEngine::generateLanes (PatternProject&, const std::set<int>&, int) {}
} // namespace dsg
