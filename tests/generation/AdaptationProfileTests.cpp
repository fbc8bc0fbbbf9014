/*
 * Pins the numbers that makeAdaptationProfile and the weighting functions around it must return.
 * The first tests cover the parts: the jitter of a note, the factors per genre and substyle, and
 * the weights read from role text. The later ones combine them into the importance of a note,
 * where authored records, roles, lane defaults and genre rules compete. Most expectations are
 * exact values, so retuning a constant means updating the matching row here.
 */
#include "generation/AdaptationProfile.h"

#include "PassTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::testing;

namespace
{
    GenerationSettings settingsFor (int genre, int substyle = 0)
    {
        GenerationSettings s;
        s.genre = genre;
        // All four substyle fields get the same index, so a case need not know which field its
        // genre reads. The unknown genre 5 depends on this too, since it takes its name from the
        // Dustgroove substyle.
        s.dustgrooveSubstyle = s.rapSubstyle = s.trapSubstyle = s.drillSubstyle = substyle;
        return s;
    }
} // namespace

TEST (AdaptationProfile, NoteJitterWorkedExamples)
{
    struct Case
    {
        int key, pitch, step, velocity, salt;
        float expected;
    };

    for (const auto& c : { Case { 0, 42, 0, 100, 131, 0.041f }, Case { 2, 38, 4, 110, 17, -0.801f }, Case { 4, 36, 0, 120, 71, -0.411f } })
    {
        // The second call must repeat the first value, which also shows that the jitter keeps no
        // state between calls and depends only on its arguments.
        auto n = note (c.step, c.pitch, c.velocity);
        EXPECT_FLOAT_EQ (noteJitter (c.key, n, c.salt), c.expected) << c.key;

        // Role and flags take no part.
        n.semanticRole = "backbone";
        n.isGhost = n.isSlide = n.glideToNext = true;
        EXPECT_FLOAT_EQ (noteJitter (c.key, n, c.salt), c.expected) << c.key;
    }
}

TEST (AdaptationProfile, GenreAndSubstyleOverrides)
{
    struct Case
    {
        int genre, substyle;
        const char* name;
        float microStretch, swingTicks, jitterBias, velocityGain, hatSwing, openHatSwing;
    };

    // The genre 1 rows separate genre values from substyle values: jitterBias 0.04 and
    // velocityGain 1.08 are the same in all four, swing ticks and hat swing change with the
    // substyle, and microStretch and open hat swing differ only for RnBRap.
    const Case cases[] = {
        { 0, 0, "Classic", 0.88f, 7.0f, 0.05f, 1.24f, 1.42f, 0.62f },
        { 1, 0, "EastCoast", 0.66f, 4.4f, 0.04f, 1.08f, 0.86f, 0.4f },
        { 1, 1, "WestCoast", 0.66f, 3.8f, 0.04f, 1.08f, 0.72f, 0.4f },
        { 1, 5, "RnBRap", 0.72f, 4.8f, 0.04f, 1.08f, 0.94f, 0.52f },
        { 1, 6, "HardcoreRap", 0.66f, 3.0f, 0.04f, 1.08f, 0.54f, 0.4f },
        { 2, 0, "ATLClassic", 0.48f, 1.2f, 0.02f, 0.92f, 0.24f, 0.1f },
        { 3, 0, "Main", 0.56f, 0.9f, 0.16f, 0.92f, 0.22f, 0.75f },
        { 5, 1, "Dusty", 0.65f, 5.0f, 0.0f, 1.0f, 1.2f, 0.75f }, // unknown genre: defaults, Dustgroove name
    };

    for (const auto& c : cases)
    {
        const auto p = makeAdaptationProfile (settingsFor (c.genre, c.substyle));
        SCOPED_TRACE (c.name);
        EXPECT_EQ (p.genre, c.genre);
        EXPECT_EQ (p.substyleIndex, c.substyle);
        EXPECT_EQ (p.substyleName, juce::String (c.name));
        EXPECT_FLOAT_EQ (p.microStretch, c.microStretch);
        EXPECT_FLOAT_EQ (p.swingTicks, c.swingTicks);
        EXPECT_FLOAT_EQ (p.jitterBias, c.jitterBias);
        EXPECT_FLOAT_EQ (p.velocityGain, c.velocityGain);
        EXPECT_FLOAT_EQ (p.lanes[LaneType::HiHat].swing, c.hatSwing);
        EXPECT_FLOAT_EQ (p.lanes[LaneType::OpenHat].swing, c.openHatSwing);
    }

    const auto drill = makeAdaptationProfile (settingsFor (3));
    EXPECT_FLOAT_EQ (drill.lanes[LaneType::HiHat].swingGuard, 0.85f);
    EXPECT_FLOAT_EQ (drill.lanes[LaneType::HiHat].humanizeBoost, 1.12f);
    EXPECT_FLOAT_EQ (drill.lanes[LaneType::ClapGhost].pushBoost, 1.1f);
    EXPECT_FLOAT_EQ (drill.lanes[LaneType::Sub808].thin, 0.85f); // untouched default
}

TEST (AdaptationProfile, CustomLaneTypesReadNeutralValues)
{
    const auto profile = makeAdaptationProfile (settingsFor (0));

    // These types lie below and above the lane types with factors of their own, and laneFactors
    // has to answer for them without failing.
    for (int type : { -1, 11, 40 })
    {
        const auto& f = profile.laneFactors (type);
        EXPECT_EQ (f.swing, 1.0f);
        EXPECT_EQ (f.thin, 1.0f);
        EXPECT_EQ (f.swingDepth, 1.0f);

        // An unknown lane still has a small anchor weight and a middling importance, while its
        // grid weight and susceptibility are exactly zero.
        const auto custom = lane (type);
        EXPECT_FLOAT_EQ (laneAnchorWeight (custom, 0), 0.15f);
        EXPECT_FLOAT_EQ (laneDefaultImportance (custom, 0), 0.4f);
        EXPECT_EQ (gridAnchorWeight (custom, 0, profile), 0.0f);
        EXPECT_EQ (humanizeSusceptibility (custom, note (0)), 0.0f);
    }
}

TEST (AdaptationProfile, RoleWeightsAndImportances)
{
    struct Case
    {
        const char* role;
        float weight, importance;
    };

    // The first row shows that roles match in any letter case and as part of a longer text. An
    // importance of -1 means the role has no say and the lane default applies, while the weight
    // falls back to 0.35. The two values are independent: "hold" and "pickup" share the fallback
    // weight but differ in importance.
    const Case cases[] = {
        { "BACKBONE_hit", 1.0f, 1.0f },
        { "", 0.35f, -1.0f },
        { "   ", 0.35f, -1.0f },
        { "support", 0.18f, 0.68f },
        { "Main", 0.85f, 0.9f },
        { "downbeat", 0.65f, 0.68f },
        { "hold", 0.35f, 0.68f },
        { "pickup", 0.35f, 0.48f },
        { "ghost", 0.18f, 0.34f },
        { "texture", 0.35f, 0.18f },
        { "whatever", 0.35f, -1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (roleWeight (c.role), c.weight) << c.role;
        EXPECT_FLOAT_EQ (roleImportance (c.role), c.importance) << c.role;
    }
}

TEST (AdaptationProfile, HumanizeSusceptibility)
{
    struct Case
    {
        int type;
        const char* laneRole;
        const char* noteRole;
        bool ghost;
        float expected;
    };

    // A plain snare note is not susceptible at all; either a ghost role or the ghost flag makes it
    // so, with slightly different values. The kick row gets its value from the role of the lane,
    // not of the note.
    const Case cases[] = {
        { LaneType::HiHat, "", "", false, 1.0f },
        { LaneType::Snare, "", "", false, 0.0f },
        { LaneType::Snare, "", "Ghost_Drag", false, 0.72f },
        { LaneType::Snare, "", "", true, 0.78f },
        { LaneType::Kick, "kick_support", "", false, 0.66f },
        { LaneType::OpenHat, "", "", false, 0.68f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (humanizeSusceptibility (lane (c.type, {}, c.laneRole), note (0, 36, 100, c.noteRole, 0, c.ghost)), c.expected) << c.type << c.noteRole;

    // 808 notes have no ghost flag; the role rules still apply.
    auto sub = toSub808Note (note (0, 34, 100, "fill"));
    EXPECT_FLOAT_EQ (sub808HumanizeSusceptibility (lane (LaneType::Sub808), sub), 0.72f);
}

TEST (AdaptationProfile, AuthoredWeightsAndLocks)
{
    // Genre 4 has no genre tweaks and Perc notes no grid weight, so the importance is the base value.
    const auto profile = makeAdaptationProfile (settingsFor (4));
    const auto perc = lane (LaneType::Perc);

    struct Case
    {
        const char* role;
        bool authored, locked;
        int weight;
        float importance;
    };

    // A lock gives 1.0 even with weight 0. Otherwise the weight is divided by 100 and clamped, so
    // 150 gives 1.0 and -20 gives 0.0. A role keeps a floor under it at 0.94 of its own
    // importance: the ghost note with -20 still gets 0.34 * 0.94, while with 90 the weight wins.
    const Case cases[] = {
        { "", true, true, 0, 1.0f },
        { "", true, false, 150, 1.0f },
        { "", true, false, -20, 0.0f },
        { "ghost", true, false, -20, 0.34f * 0.94f },
        { "ghost", true, false, 90, 0.9f },
        { "", false, false, 0, 0.38f }, // the lane default
        { "ghost", false, false, 0, 0.34f },
    };

    for (const auto& c : cases)
    {
        const auto n = note (3, 50, 100, c.role, 5);
        AuthoringData authoring;

        // The record fields run step, micro offset, pitch, length, ghost, lock and weight. The
        // first record is locked with weight 100, so matching it by mistake would show up as
        // importance 1.0 in the unlocked rows.
        if (c.authored)
        {
            // A record that differs only in its ghost flag does not match; the first exact one does.
            authoring.noteMetadata[perc.laneId] = { { 3, 5, 50, 1, true, true, 100 }, { 3, 5, 50, 1, false, c.locked, c.weight } };
        }

        AuthoredNoteMatch match;
        EXPECT_FLOAT_EQ (laneNoteImportance (authoring, perc, n, profile, &match), c.importance) << c.role << c.weight;
        EXPECT_EQ (match.found, c.authored);
        EXPECT_EQ (match.anchorLocked, c.locked);
        // Without a record the match reports the middle weight 0.5, which does not enter the
        // importance: the last two rows use the lane default and the role.
        EXPECT_FLOAT_EQ (match.weight, c.authored ? juce::jlimit (0.0f, 1.0f, c.weight / 100.0f) : 0.5f);
    }
}

TEST (AdaptationProfile, GenreRulesOfNoteImportance)
{
    // A Trap kick on the downbeat is an anchor whatever its role says.
    const auto trap = makeAdaptationProfile (settingsFor (2));
    // Step 16 is the first step of the second bar, so the rule has to work on the position within
    // the bar.
    EXPECT_GE (laneNoteImportance (AuthoringData {}, lane (LaneType::Kick), note (16), trap, nullptr), 0.96f);

    // A Trap hat note is susceptible and loses 0.08: 0.48 lane default, + 0 grid, - 0.08.
    EXPECT_FLOAT_EQ (laneNoteImportance (AuthoringData {}, lane (LaneType::HiHat), note (3, 42), trap, nullptr), 0.4f);

    // Dustgroove ghost roles gain 0.08.
    const auto dust = makeAdaptationProfile (settingsFor (0));
    // The role alone is worth 0.34, and 0.34 + 0.08 gives the 0.42.
    EXPECT_FLOAT_EQ (laneNoteImportance (AuthoringData {}, lane (LaneType::Perc), note (3, 50, 100, "ghost"), dust, nullptr), 0.42f);

    // Long 808 notes never rank below 0.64; the 808 match ignores ghost records.
    const auto sub808 = lane (LaneType::Sub808);
    auto longNote = toSub808Note (note (3, 34, 100, "fill"));
    longNote.length = 4;
    EXPECT_FLOAT_EQ (sub808NoteImportance (AuthoringData {}, sub808, longNote, makeAdaptationProfile (settingsFor (4)), nullptr), 0.64f);

    AuthoringData authoring;
    // The record agrees with the note in step, offset, pitch and length 4, so the ghost flag is
    // the only reason it is passed over.
    authoring.noteMetadata[sub808.laneId] = { { 3, 0, 34, 4, true, true, 100 } };
    AuthoredNoteMatch match;
    sub808NoteImportance (authoring, sub808, longNote, dust, &match);
    EXPECT_FALSE (match.found);
}
