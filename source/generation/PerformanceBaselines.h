#pragma once

#include "model/LaneTrack.h"

namespace dsg
{
    struct PatternProject;

    // Takes the lane's current notes as its baseline. A Sub808 lane takes its 808 notes (or its drum
    // notes converted when it has none) and mirrors them into the drum baseline; any other lane copies
    // its drum notes and empties the 808 baseline.
    void captureLaneBaseline (LaneTrack& lane);

    // For the unlocked Sub808 lanes whose drum notes a generation pass rewrote (or cleared) while their
    // 808 list stayed as it was in `before`: the 808 list follows the drum notes, and the baseline and
    // the stored settings are taken again. Without this the stale 808 list would keep playing, and the
    // baseline taken from it would bring the old line back on the next groove-control move. Each lane
    // is compared with the lane of the same id in `before`, else with its first lane of the type.
    void followRewrittenSub808Lines (const PatternProject& before, PatternProject& project);
} // namespace dsg
