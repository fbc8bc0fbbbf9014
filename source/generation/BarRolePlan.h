#pragma once

#include "generation/Random.h"

#include <vector>

namespace dsg
{
    // The role of each bar of a pattern, as the Rap and Trap engines plan it.
    enum BarRole : int
    {
        baseBar = 0,
        variationBar = 1,
        endingBar = 2
    };

    // One BarRole per bar.
    using BarRolePlan = std::vector<int>;

    // The role of a bar; a base bar outside the plan.
    inline int barRoleAt (const BarRolePlan& plan, int bar) noexcept
    {
        return bar >= 0 && bar < (int) plan.size() ? plan[(size_t) bar] : (int) baseBar;
    }

    // max (1, bars) entries: bar 0 a base bar, the last bar (of two or more) an ending bar, each bar
    // between a variation bar when one drawn float is below the chance. Draws max (0, bars - 2) floats.
    BarRolePlan buildBarRolePlan (int bars, float variationChance, RandomSource& rng);
} // namespace dsg
