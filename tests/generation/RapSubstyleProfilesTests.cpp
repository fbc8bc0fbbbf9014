/*
 * Pins the lookup tables for rap substyles and the values they return for numbers that have no row
 * of their own. Profiles are looked up by index, but lane shapes by id.
 */
#include "generation/RapSubstyleProfiles.h"

#include <gtest/gtest.h>

using namespace dsg;

TEST (RapProfiles, IndexLookupAndIds)
{
    EXPECT_EQ (rapSubstyleProfile (6).name, "HardcoreRap");
    EXPECT_EQ (rapSubstyleProfile (6).id, 7);

    // Numbers past the end and below zero fall back to EastCoast. 7 is an id, not a valid index.
    for (int index : { 9, -1, 7 })
        EXPECT_EQ (rapSubstyleProfile (index).name, "EastCoast") << index;

    EXPECT_EQ (rapSubstyleProfile (2).hatVelocityMax, 94);
}

TEST (RapProfiles, LaneShapeRowsByIdWithACommonRow)
{
    const auto other = rapLaneShapeProfile (6);
    EXPECT_FLOAT_EQ (other.kickDensityMax, 0.5f);
    EXPECT_FLOAT_EQ (other.percDensityMax, 0.12f);
    EXPECT_TRUE (other.percFromReference);
    EXPECT_FALSE (other.openHatFromHats);

    // An unknown id gets the same kick maximum as id 6, the common 0.5, while id 7 has its own row
    // with 0.68.
    EXPECT_FLOAT_EQ (rapLaneShapeProfile (-3).kickDensityMax, 0.5f);
    EXPECT_FLOAT_EQ (rapLaneShapeProfile (7).kickDensityMax, 0.68f);
    EXPECT_FLOAT_EQ (rapLaneShapeProfile (3).swingRatioMin, 0.505f);

    const auto westCoast = rapLaneShapeProfile (1);
    EXPECT_TRUE (westCoast.sub808Always);
    EXPECT_TRUE (westCoast.sub808Busy);
    EXPECT_FALSE (westCoast.sub808Leaps);
}

TEST (RapProfiles, LaneRoleNames)
{
    EXPECT_EQ (rapLaneRoleName (4), "core_pulse");
    EXPECT_EQ (rapLaneRoleName (7), "crash");

    // Types without a role name get the neutral "lane" instead of an empty name.
    for (int type : { 9, 10, 42, -1 })
        EXPECT_EQ (rapLaneRoleName (type), "lane") << type;
}
