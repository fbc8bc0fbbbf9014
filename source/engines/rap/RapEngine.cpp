#include "engines/rap/RapEngine.h"

namespace dsg
{
    void RapEngine::generate (PatternProject&) {}

    void RapEngine::mutate (PatternProject&) {}

    void RapEngine::regenerateLaneVariation (PatternProject&, int) {}
} // namespace dsg
