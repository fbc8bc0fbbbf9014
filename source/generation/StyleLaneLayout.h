#pragma once

#include "generation/StyleProfile.h"
#include "model/RuntimeLaneLayout.h"

namespace dsg
{
    // A profile lane with the thirteen layout fields of the entry and default lane parameters.
    StyleProfileLane profileLaneFromLayout (const RuntimeLaneLayoutEntry& entry);

    // A layout entry with the profile lane's layout fields; the editor capabilities keep their
    // defaults. enabledByDefault is the lane's enabled parameter when it carries parameters.
    RuntimeLaneLayoutEntry layoutEntryFromProfileLane (const StyleProfileLane& lane);
} // namespace dsg
