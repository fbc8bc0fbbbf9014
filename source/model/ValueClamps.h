#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace dsg
{
    // Clamp of a stored float to a closed range. A value that is not a number takes the lower bound
    // instead of passing the clamp, so it cannot reach the players.
    inline float clampStoredFloat (float low, float high, float value) noexcept
    {
        return std::isnan (value) ? low : juce::jlimit (low, high, value);
    }
} // namespace dsg
