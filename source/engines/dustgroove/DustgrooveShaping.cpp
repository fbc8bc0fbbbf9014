#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::shapeLanes (PatternProject&,
                                       const DustgrooveSubstyleProfile&,
                                       const std::vector<DustgrooveBarContext>&,
                                       const DustgrooveActivationPlan&,
                                       RandomSource&,
                                       const DustgrooveLaneTypes&) const
    {
    }

    void DustgrooveEngine::applyAudioReactiveLayer (PatternProject&, const DustgrooveLaneTypes&) const
    {
    }
} // namespace dsg
