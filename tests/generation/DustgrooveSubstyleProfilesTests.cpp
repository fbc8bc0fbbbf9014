/*
 * Checks the lookups in the Dustgroove substyle table and the small functions that derive tempo
 * references, lane role tags and companion multipliers from it or from the style controls.
 */
#include "generation/DustgrooveSubstyleProfiles.h"

#include <gtest/gtest.h>

using namespace dsg;

TEST (DustgrooveProfiles, IndexOutsideTheTableGivesClassic)
{
    // Index 6 is just past the last entry. It falls back to Classic and is not clamped to entry 5.
    for (int index : { 6, -1, 100 })
        EXPECT_EQ (dustgrooveSubstyleProfile (index).id, dustgrooveClassicId) << index;

    EXPECT_EQ (dustgrooveSubstyleProfile (3).id, dustgrooveGoldId);
    EXPECT_EQ (dustgrooveSubstyleProfile (5).name, "LofiRap");
    EXPECT_EQ (dustgrooveSubstyleProfile (5).ghostVelocity.max, 44);
    EXPECT_FLOAT_EQ (dustgrooveSubstyleProfile (4).grooveModeWeights[2], 0.06f);
}

TEST (DustgrooveProfiles, EffectiveTempoReferenceHalvesFastReferences)
{
    const float expected[] = { 90, 86, 94, 92, 82, 78 };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (effectiveTempoReference (dustgrooveSubstyleProfile (i)), expected[i]) << i;

    DustgrooveSubstyleProfile edge;
    // A reference of exactly 150 is already halved, so the limit is inclusive or lower.
    edge.tempoReference = 150;
    EXPECT_EQ (effectiveTempoReference (edge), 75.0f);
}

TEST (DustgrooveProfiles, LaneRoleTags)
{
    EXPECT_EQ (dustgrooveLaneRoleTag (4), "foundation");
    EXPECT_EQ (dustgrooveLaneRoleTag (8), "punctuation");

    for (int type : { 9, 10, 11, -1 })
        EXPECT_EQ (dustgrooveLaneRoleTag (type), "lane") << type;
}

TEST (DustgrooveProfiles, CompanionMultipliersAreClamped)
{
    StyleControls controls;
    // Each companion value reads its own slot. 2.0 is cut to 1.5, 0.1 is raised to 0.5 and 1.9 is
    // cut to 1.6, while 1.2 lies within range and passes unchanged. Lane 1 gives the neutral 1.0.
    controls.styleMultipliers[22] = 2.0f;
    controls.styleMultipliers[7] = 0.1f;
    controls.styleMultipliers[8] = 1.2f;
    controls.styleMultipliers[16] = 1.9f;

    EXPECT_EQ (companionSupportMultiplier (controls), 1.5f);
    EXPECT_EQ (companionClapMultiplier (controls), 0.5f);
    EXPECT_EQ (companionLaneMultiplier (controls, 4), 1.2f);
    EXPECT_EQ (companionLaneMultiplier (controls, 8), 1.6f);
    EXPECT_EQ (companionLaneMultiplier (controls, 1), 1.0f);
}
