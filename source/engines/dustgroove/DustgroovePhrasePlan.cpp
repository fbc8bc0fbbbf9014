#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    float phraseRoleWeight (int) noexcept { return 0.0f; }
    int halfTimeLevel (const PatternProject&) noexcept { return 0; }
    float grooveModeHatFactor (int) noexcept { return 1.0f; }
    DustgrooveReferenceSummary summarizeDustgrooveReferences (const PatternProject&) { return {}; }

    DustgrooveGrooveDecision DustgrooveEngine::chooseGrooveMode (const PatternProject&, const DustgrooveSubstyleProfile&, RandomSource&) const
    {
        return {};
    }

    DustgroovePhrasePlan buildDustgroovePhrasePlan (int bars, float, int, float, RandomSource&)
    {
        return DustgroovePhrasePlan ((size_t) std::max (1, bars), 0);
    }

    DustgrooveBarContexts buildDustgrooveBarContexts (const PatternProject&, const DustgrooveSubstyleProfile&, const DustgroovePhrasePlan&, bool, RandomSource&)
    {
        return {};
    }

    const DustgrooveBarContext* barContextAt (const std::vector<DustgrooveBarContext>&, int) { return nullptr; }
} // namespace dsg
