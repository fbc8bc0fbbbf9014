#pragma once

#include <algorithm>
#include <vector>

namespace dsg
{
    // The stored bar of a Style Lab reference input that serves pattern bar `barIndex`: the bar index
    // wraps by the declared bar count (else the stored count, at least 1); nullptr when that bar is not
    // stored. `position` (optional) receives the wrapped index.
    template <typename Bar>
    const Bar* referenceBarFor (const std::vector<Bar>& bars, int declaredBarCount, int barIndex, int* position = nullptr)
    {
        const auto stored = (int) bars.size();
        const auto e = std::max (1, declaredBarCount >= 1 ? declaredBarCount : stored);
        const auto b = (e + barIndex % e) % e;

        if (position != nullptr)
            *position = b;

        return b < stored ? &bars[(size_t) b] : nullptr;
    }

    // Calls visit (input, bar, position) for every valid input with stored bars whose bar serves
    // pattern bar `barIndex`; returns how many inputs contributed.
    template <typename Input, typename Visit>
    int visitReferenceInputBars (const std::vector<Input>& inputs, int barIndex, Visit&& visit)
    {
        int contributing = 0;

        for (const auto& input : inputs)
        {
            if (! input.valid || input.bars.empty())
                continue;

            int position = 0;

            if (const auto* bar = referenceBarFor (input.bars, input.barCount, barIndex, &position))
            {
                visit (input, *bar, position);
                ++contributing;
            }
        }

        return contributing;
    }

    // As visitReferenceInputBars, with visit (bar) only.
    template <typename Input, typename Visit>
    int visitReferenceBars (const std::vector<Input>& inputs, int barIndex, Visit&& visit)
    {
        return visitReferenceInputBars (inputs, barIndex, [&] (const Input&, const auto& bar, int)
                                        { visit (bar); });
    }
} // namespace dsg
