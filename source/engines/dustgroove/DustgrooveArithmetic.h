#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

#include <algorithm>

namespace dsg
{
    // min (max (v, lo), hi) on ints: an empty range gives hi instead of std::clamp's undefined result.
    inline int clampi (int v, int lo, int hi) noexcept { return std::min (std::max (v, lo), hi); }

    // Position of a step in its bar with the sign of the step (-1 stays -1), as the anchor tests and
    // the position rules of the passes read it.
    inline int barPosition (int step) noexcept { return step % stepsPerBar; }

    // Bar of a step, truncating toward zero (step -1 is in bar 0).
    inline int barOfStep (int step) noexcept { return step / stepsPerBar; }

    // An odd step: the remainder by 2 is 1 (negative steps are never odd).
    inline bool isOddStep (int step) noexcept { return step % 2 == 1; }
} // namespace dsg
