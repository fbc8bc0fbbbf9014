#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    DustgrooveActivationPlan buildDustgrooveLaneActivation (const PatternProject&, const DustgrooveSubstyleProfile&, const std::vector<DustgrooveBarContext>&, RandomSource&) { return {}; }
    DustgrooveLaneActivation buildDustgrooveBarActivation (const PatternProject&, const DustgrooveSubstyleProfile&, const DustgrooveBarContext&, RandomSource&) { return {}; }
    bool activationChance (float, RandomSource&) { return false; }
    const DustgrooveLaneActivation* activationForBar (const DustgrooveActivationPlan&, int) { return nullptr; }
    void filterLaneByActivation (LaneTrack&, const DustgrooveActivationPlan&, DustgrooveLanePredicate) {}
    bool activatesOpenHat (const DustgrooveLaneActivation& a) noexcept { return a.openHat; }
    bool activatesRide (const DustgrooveLaneActivation& a) noexcept { return a.ride; }
    bool activatesPerc (const DustgrooveLaneActivation& a) noexcept { return a.perc; }
    bool activatesGhostKick (const DustgrooveLaneActivation& a) noexcept { return a.ghostKick; }
    bool activatesClapGhost (const DustgrooveLaneActivation& a) noexcept { return a.clapGhost; }
    bool activatesCymbal (const DustgrooveLaneActivation& a) noexcept { return a.cymbal; }
} // namespace dsg
