/*
 * Checks the Trap tables and their fallbacks: substyle profiles, lane shapes and role tags each
 * accept any number and return something usable.
 */
#include "generation/TrapSubstyleProfiles.h"

#include <gtest/gtest.h>

using namespace dsg;

TEST (TrapProfiles, IndexOutsideTheTableGivesAtlClassic)
{
    // An index past the end falls back to entry 0 and is not clamped to the last one, unlike
    // getSubstyle.
    for (int index : { 6, 99, -1 })
        EXPECT_EQ (trapSubstyleProfile (index).name, "ATLClassic") << index;

    EXPECT_EQ (trapSubstyleProfile (3).kickVelocity.max, 127);
    EXPECT_EQ (trapSubstyleProfile (0).sub808Velocity.max, 123);
}

TEST (TrapProfiles, LaneShapeStartsFromTheDefaults)
{
    // Unknown ids get the plain defaults; known ids start from these and change single fields.
    for (int id : { -1, 6 })
    {
        const auto shape = trapLaneShapeProfile (id);
        EXPECT_FLOAT_EQ (shape.hatDensityMin, 0.22f);
        EXPECT_FLOAT_EQ (shape.bouncePush, 2.2f);
        EXPECT_FALSE (shape.cymbalBoost);
        EXPECT_EQ (shape.hatFxLevel, 2);
    }

    const auto dark = trapLaneShapeProfile (1);
    EXPECT_TRUE (dark.sub808LongTails);
    EXPECT_EQ (dark.hatGridMode, 0);
    EXPECT_FALSE (dark.openHatBoost);

    const auto rage = trapLaneShapeProfile (3);
    EXPECT_EQ (rage.hatFxLevel, 3);
    EXPECT_EQ (rage.sub808SlideLevel, 2);
    EXPECT_FLOAT_EQ (rage.bounceBase, 1.24f);
}

TEST (TrapProfiles, LaneRoleTags)
{
    EXPECT_EQ (trapLaneRoleTag (9), "trap_hat_fx");
    EXPECT_EQ (trapLaneRoleTag (10), "trap_sub");

    // Types without a tag of their own share a general one.
    for (int type : { 11, -1 })
        EXPECT_EQ (trapLaneRoleTag (type), "trap_lane") << type;
}
