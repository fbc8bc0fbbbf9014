#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::generateCoreLane (const PatternProject&, LaneTrack&, const DustgrooveSubstyleProfile&, const DustgroovePhrasePlan&, const std::vector<DustgrooveBarContext>&, RandomSource&) const {}
    void generateDustgrooveHatLane (LaneTrack&, const PatternProject&, const DustgrooveSubstyleProfile&, const StyleControls&, const DustgroovePhrasePlan&, const std::vector<DustgrooveBarContext>&, RandomSource&) {}
    void generateDustgrooveSnareLane (LaneTrack&, const PatternProject&, const DustgrooveSubstyleProfile&, const DustgroovePhrasePlan&, RandomSource&) {}
    void generateDustgrooveKickLane (LaneTrack&, const PatternProject&, const DustgrooveSubstyleProfile&, const StyleControls&, const DustgroovePhrasePlan&, RandomSource&) {}
    int classicGhostScore (const NoteEvent&, int) { return 0; }
    void limitClassicSnareGhosts (LaneTrack&, int) {}
} // namespace dsg
