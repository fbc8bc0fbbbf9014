/*
 * Checks that drillLaneGroup pairs 0 with 9, 2 with 3 and 4 with 10 from either side, and gives an
 * empty set for the other types tried.
 */
#include "generation/GenreEngine.h"

#include <gtest/gtest.h>

using namespace dsg;

TEST (GenerationEngineInterface, DrillLaneGroups)
{
    struct Case
    {
        int laneType;
        std::set<int> group;
    };

    for (const auto& c : { Case { 0, { 0, 9 } }, Case { 9, { 0, 9 } }, Case { 2, { 2, 3 } }, Case { 3, { 2, 3 } },
                           Case { 4, { 4, 10 } }, Case { 10, { 4, 10 } }, Case { 6, {} }, Case { 1, {} }, Case { 11, {} } })
        EXPECT_EQ (drillLaneGroup (c.laneType), c.group) << c.laneType;
}
