/*
 * Checks the built-in profile that stands in when no references are used: its feature values, its
 * lanes and the clamping of genre and substyle numbers. buildStyleDefaultsProfile takes two
 * numbers and is given no library folder, so the tests set nothing up and pass nothing on to one
 * another. Expected values are rounded to four places, and the tolerance of 0.00005 is half of the
 * last place.
 */
#include "generation/StyleProfile.h"
#include "generation/StyleResolution.h"
#include "model/LaneTypes.h"
#include "model/RuntimeLaneLayout.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // An absent key reads as -1, which matches no expected value here, so a missing feature fails
    // the test instead of passing as 0.
    float feature (const StyleLabProfile& p, const char* key) { return readStyleFeature (p, key, -1.0f); }

    // The lane returned lies inside the profile, so the profile must be a named variable that
    // lives as long as the reference. A missing lane throws, which ends the test as failed.
    const StyleProfileLane& laneOfType (const StyleLabProfile& p, int type)
    {
        for (const auto& lane : p.lanes)
            if (lane.runtimeTrackType == type)
                return lane;

        throw std::runtime_error ("no lane of that type");
    }
} // namespace

TEST (GenerationStyleDefaults, GenreKeysOfEverySubstyle)
{
    struct Case
    {
        int genre, index;
        std::array<float, 4> values;
    };

    // The built-in genre keys, rounded to four places, in the order the fallback writes them.
    const Case cases[] = {
        { 0, 0, { 0.14f, 0.58f, 0.18f, 0.5f } },
        { 0, 1, { 0.512f, 0.52f, 0.42f, 0.6429f } },
        { 0, 2, { 0.828f, 0.14f, 0.58f, 0.9286f } },
        { 0, 3, { 0.187f, 0.62f, 0.24f, 0.6071f } },
        { 0, 4, { 0.441f, 0.7f, 0.04f, 0.4643f } },
        { 0, 5, { 0.352f, 0.72f, 0.05f, 0.5f } },
        { 1, 0, { 0.08f, 0.171f, 0.18f, 0.2857f } },
        { 1, 1, { 0.3f, 0.504f, 0.5f, 0.3929f } },
        { 1, 2, { 0.22f, 0.756f, 0.78f, 0.3214f } },
        { 1, 3, { 0.025f, 0.09f, 0.34f, 0.1071f } },
        { 1, 4, { 0.04f, 0.234f, 0.52f, 0.0357f } },
        { 1, 5, { 0.3f, 0.486f, 0.56f, 0.3214f } },
        { 1, 6, { 0.1f, 0.432f, 0.74f, 0.1786f } },
        { 2, 0, { 0.7933f, 0.85f, 0.88f, 0.36f } },
        { 2, 1, { 0.5733f, 0.7675f, 0.96f, 0.24f } },
        { 2, 2, { 0.6733f, 0.73f, 0.78f, 0.48f } },
        { 2, 3, { 1.0f, 1.0f, 0.92f, 0.4f } },
        { 2, 4, { 0.6333f, 0.835f, 0.84f, 0.28f } },
        { 2, 5, { 0.72f, 0.725f, 0.86f, 0.4f } },
    };

    for (const auto& c : cases)
    {
        const auto profile = buildStyleDefaultsProfile (c.genre, c.index);
        // Four groove keys and four genre keys. The loop below reads by position, so the count has
        // to hold before it starts.
        ASSERT_EQ (profile.features.size(), 8) << profile.substyleName;

        // Positions 4 to 7 hold the genre keys, after the groove keys; reading by position checks
        // their order as well as their values.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (static_cast<double> (profile.features.getValueAt (4 + k)), c.values[(size_t) k], 5.0e-5)
                << profile.substyleName << " key " << profile.features.getName (4 + k).toString();
    }
}

TEST (GenerationStyleDefaults, DrillKeys)
{
    const auto profile = buildStyleDefaultsProfile (3, 0);
    // Drill has nine keys of its own on top of the four for groove.
    ASSERT_EQ (profile.features.size(), 13);

    const std::pair<const char*, float> expected[] = {
        { "drill.hat_motion", 0.8656f }, { "drill.hat_roll_length", 0.6792f }, { "drill.hat_density_variation", 0.7212f },
        { "drill.hat_accent_pattern", 0.3836f }, { "drill.hat_burst", 0.544f }, { "drill.hat_triplet", 0.6124f },
        { "drill.gap_intent", 0.4972f }, { "drill.support_accent", 0.4512f }, { "drill.low_end_coupling", 0.9028f },
    };

    for (const auto& [key, value] : expected)
        EXPECT_NEAR (feature (profile, key), value, 5.0e-5) << key;
}

TEST (GenerationStyleDefaults, NamesAndIndicesAreClamped)
{
    EXPECT_EQ (buildStyleDefaultsProfile (1, -4).substyleName, "EastCoast");
    EXPECT_EQ (buildStyleDefaultsProfile (1, 40).substyleName, "HardcoreRap");

    // For an unknown genre the names come from Dust Groove while the profile keeps the number it
    // was given; index 2 is Jazzy there.
    for (int genre : { 4, -1 })
    {
        const auto profile = buildStyleDefaultsProfile (genre, 2);
        EXPECT_EQ (profile.genreName, "Dust Groove");
        EXPECT_EQ (profile.genre, genre);
        EXPECT_EQ (profile.substyleName, "Jazzy");
        EXPECT_EQ (profile.features.size(), 4); // the groove keys only
        EXPECT_NEAR (feature (profile, "groove.swing"), 13.0f / 14.0f, 1.0e-6);
    }

    const auto profile = buildStyleDefaultsProfile (0, 0);
    EXPECT_EQ (profile.sourceLabel, "StyleDefaults fallback");
    EXPECT_EQ (profile.mode, "fallback");
    EXPECT_FALSE (profile.usesReferences);
    EXPECT_FALSE (profile.hatReference.has_value());
}

TEST (GenerationStyleDefaults, LanesFollowTheRegistryAndTheCatalogue)
{
    const auto profile = buildStyleDefaultsProfile (0, 2); // Jazzy
    const auto registry = runtimeLaneRegistry();
    ASSERT_EQ (profile.lanes.size(), registry.lanes.size());

    // Lanes are compared by index, so their order must follow the registry too.
    for (size_t i = 0; i < profile.lanes.size(); ++i)
    {
        EXPECT_EQ (profile.lanes[i].laneId, registry.lanes[i].laneId);
        EXPECT_TRUE (profile.lanes[i].laneParamsAvailable);
        EXPECT_EQ (profile.lanes[i].laneFeatures.size(), 9);
    }

    const auto& ride = laneOfType (profile, LaneType::Ride);
    EXPECT_TRUE (ride.enabled);                                        // Jazzy turns the ride on
    EXPECT_FLOAT_EQ (ride.laneVolume, 0.78f);
    EXPECT_EQ (ride.laneRole, "support");
    EXPECT_EQ (readStyleFeature (ride.laneFeatures, "lane.densityBias", -1.0f), 1.0f); // 1.12 clamped

    // These lanes have no groove weights at all, which differs from weights of 0.
    for (int type : { LaneType::Snare, LaneType::GhostKick, LaneType::Ride, LaneType::Cymbal, LaneType::HatFX })
        EXPECT_EQ (laneOfType (profile, type).laneGrooveWeights.size(), 0) << type;

    // In both cases the bass weight equals the density, 0.3 and 1, and not the lower activity.
    const auto rap = buildStyleDefaultsProfile (1, 1); // WestCoast Sub808: density 0.3, activity 0.28
    EXPECT_FLOAT_EQ (readStyleFeature (laneOfType (rap, LaneType::Sub808).laneGrooveWeights, "groove.bassWeight", -1.0f), 0.3f);
    const auto trap = buildStyleDefaultsProfile (2, 1); // DarkTrap Sub808: density 1, activity 0.94
    EXPECT_FLOAT_EQ (readStyleFeature (laneOfType (trap, LaneType::Sub808).laneGrooveWeights, "groove.bassWeight", -1.0f), 1.0f);
}

TEST (GenerationStyleDefaults, NamingHelpers)
{
    EXPECT_EQ (laneRoleKindName (4), "core_pulse");
    EXPECT_EQ (laneRoleKindName (10), "bass_anchor");

    // Numbers outside the table fall back to lane; 11 is the first past bass_anchor at 10.
    for (int type : { 11, -1 })
        EXPECT_EQ (laneRoleKindName (type), "lane");

    // Drill has one substyle, so index 7 becomes 0; genre 2 has six, so 9 becomes 5.
    EXPECT_EQ (clampSubstyleIndex (3, 7), 0);
    EXPECT_EQ (clampSubstyleIndex (2, 9), 5);
    EXPECT_EQ (genreDisplayName (3), "Drill");
}
