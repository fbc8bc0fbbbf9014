#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    // The swing of a generation in ticks (0..120): the profile's and the project's swing, each kept in
    // the substyle's swing window and blended, pushed a little for fast tempo references.
    int dustgrooveSwingTicks (const PatternProject& project, const DustgrooveSubstyleProfile& profile);
} // namespace dsg
