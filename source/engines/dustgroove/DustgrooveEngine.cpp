#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::generate (PatternProject&) {}

    void DustgrooveEngine::mutate (PatternProject&) {}

    void DustgrooveEngine::regenerateLaneVariation (PatternProject&, int) {}
} // namespace dsg
