#include "engines/trap/TrapEngine.h"

namespace dsg
{
    void TrapEngine::generate (PatternProject&) {}

    void TrapEngine::mutate (PatternProject&) {}

    void TrapEngine::regenerateLaneVariation (PatternProject&, int) {}
} // namespace dsg
