#pragma once

#include "model/StyleReferenceRecords.h"

#include <vector>

namespace dsg::test
{
    // A valid hat reference input with one stored bar per list of hit ticks (velocity 90 each).
    inline HatReferenceInput hatReferenceInput (std::vector<std::vector<int>> barTicks, int declaredBars = 0)
    {
        HatReferenceInput input;
        input.valid = true;
        input.barCount = declaredBars;

        for (const auto& ticks : barTicks)
        {
            HatReferenceBar bar;

            for (auto t : ticks)
                bar.notes.push_back ({ t, 90 });

            input.bars.push_back (bar);
        }

        return input;
    }
} // namespace dsg::test
