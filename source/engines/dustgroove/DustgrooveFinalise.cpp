#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::finaliseLanes (PatternProject&,
                                          const std::vector<DustgrooveBarContext>&,
                                          const DustgrooveActivationPlan&,
                                          const DustgrooveLaneTypes&) const
    {
    }
} // namespace dsg
