/*
 * Maps a lane type to the lanes regenerated along with it; the pairs are symmetric and include the
 * requested type itself, so either member of a pair gives the same set.
 */
#include "generation/GenreEngine.h"

#include "model/LaneTypes.h"

namespace dsg
{
    std::set<int> drillLaneGroup (int laneType)
    {
        switch (laneType)
        {
            case LaneType::HiHat:
            case LaneType::HatFX:
                return { LaneType::HiHat, LaneType::HatFX };
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return { LaneType::Snare, LaneType::ClapGhost };
            case LaneType::Kick:
            case LaneType::Sub808:
                return { LaneType::Kick, LaneType::Sub808 };
            default:
                return {};
        }
    }
} // namespace dsg
