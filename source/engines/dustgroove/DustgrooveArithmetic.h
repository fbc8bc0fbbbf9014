#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

#include <algorithm>

namespace dsg
{
    // Clamps of the Dustgroove passes: min (max (v, lo), hi), so an empty range gives hi instead of the
    // undefined result of std::clamp.
    inline float clampDg (float v, float lo, float hi) noexcept { return std::min (std::max (v, lo), hi); }
    inline int clampDg (int v, int lo, int hi) noexcept { return std::min (std::max (v, lo), hi); }

    // The phrase role of a bar; bars before or beyond the plan are statements.
    inline int phraseRoleOfBar (const DustgroovePhrasePlan& phrasePlan, int bar) noexcept
    {
        return bar >= 0 && bar < (int) phrasePlan.size() ? phrasePlan[(size_t) bar] : (int) phraseStatement;
    }

    // Position of a step in its bar, with the sign of the step (-1 stays -1).
    inline int barPosition (int step) noexcept { return step % stepsPerBar; }

    // Bar of a step, truncating toward zero (step -1 is in bar 0).
    inline int barOfStep (int step) noexcept { return step / stepsPerBar; }

    inline bool isOddStep (int step) noexcept { return step % 2 == 1; }
} // namespace dsg
