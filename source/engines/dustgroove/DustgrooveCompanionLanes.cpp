#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    void DustgrooveEngine::generateCompanionLanes (PatternProject&,
                                                   const DustgrooveSubstyleProfile&,
                                                   const DustgroovePhrasePlan&,
                                                   const DustgrooveActivationPlan&,
                                                   RandomSource&,
                                                   const DustgrooveLaneTypes&) const
    {
    }

    void generateDustgrooveClapGhostLane (LaneTrack&,
                                          const LaneTrack&,
                                          const DustgrooveSubstyleProfile&,
                                          const StyleControls&,
                                          const DustgroovePhrasePlan&,
                                          RandomSource&)
    {
    }

    void generateDustgrooveGhostKickLane (LaneTrack&,
                                          const LaneTrack&,
                                          const DustgrooveSubstyleProfile&,
                                          const StyleControls&,
                                          float,
                                          const DustgroovePhrasePlan&,
                                          RandomSource&)
    {
    }

    void generateDustgrooveOpenHatLane (LaneTrack&,
                                        const LaneTrack&,
                                        const PatternProject&,
                                        const DustgrooveSubstyleProfile&,
                                        const StyleControls&,
                                        const DustgroovePhrasePlan&,
                                        RandomSource&)
    {
    }

    void generateDustgroovePercLane (LaneTrack&,
                                     const PatternProject&,
                                     const DustgrooveSubstyleProfile&,
                                     const StyleControls&,
                                     const DustgroovePhrasePlan&,
                                     RandomSource&)
    {
    }
} // namespace dsg
