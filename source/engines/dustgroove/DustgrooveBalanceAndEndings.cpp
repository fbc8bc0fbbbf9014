#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::balanceHatAndRide (PatternProject&,
                                              const DustgrooveSubstyleProfile&,
                                              const DustgroovePhrasePlan&,
                                              const DustgrooveActivationPlan&,
                                              const DustgrooveGrooveDecision&,
                                              RandomSource&,
                                              const DustgrooveLaneTypes&) const
    {
    }

    void DustgrooveEngine::addPhraseEndingFigures (PatternProject&,
                                                   const DustgrooveSubstyleProfile&,
                                                   RandomSource&,
                                                   const DustgroovePhrasePlan&,
                                                   const DustgrooveLaneTypes&) const
    {
    }
} // namespace dsg
