#pragma once

#include "model/LaneTrack.h"

namespace dsg
{
    // Takes the lane's current notes as its baseline. A Sub808 lane takes its 808 notes (or its drum
    // notes converted when it has none) and mirrors them into the drum baseline; any other lane copies
    // its drum notes and empties the 808 baseline.
    void captureLaneBaseline (LaneTrack& lane);
} // namespace dsg
