/*
 * Plans a pattern's bar roles in one pass from the first bar to the last.
 */
#include "generation/BarRolePlan.h"

#include <algorithm>

namespace dsg
{
    BarRolePlan buildBarRolePlan (int bars, float variationChance, RandomSource& rng)
    {
        const auto n = std::max (1, bars);
        BarRolePlan plan ((size_t) n, baseBar);

        for (int i = 1; i < n; ++i)
        {
            // Testing for the last bar first keeps it from using a random draw.
            if (i == n - 1)
                plan[(size_t) i] = endingBar;
            else if (rng.chance (variationChance))
                plan[(size_t) i] = variationBar;
        }

        return plan;
    }
} // namespace dsg
