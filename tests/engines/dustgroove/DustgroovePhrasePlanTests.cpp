#include "engines/dustgroove/DustgrooveEngine.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    PatternProject projectWith (int substyleIndex, int bars, float density = 0.5f, std::uint32_t seed = 1)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.densityAmount = density;
        project.settings.seed = (int) seed;
        return project;
    }

    // A hat reference whose first bar only has hits off the quarters, in two of the eight eighth slots.
    void addOffGridHatReference (PatternProject& project)
    {
        HatReferenceInput input;
        input.valid = true;
        input.barCount = 1;
        input.bars.resize (1);
        input.bars[0].notes = { { 1 * ticksPerStep, 90 }, { 3 * ticksPerStep, 80 } };
        project.styleControls.hatReferenceSet.valid = true;
        project.styleControls.hatReferenceSet.count = 1;
        project.styleControls.hatReferenceSet.inputs = { input };
    }
} // namespace

TEST (DustgroovePhrasePlan, RoleWeightsHalfTimeAndHatFactors)
{
    EXPECT_FLOAT_EQ (phraseRoleWeight (phraseVariation), 0.35f);
    EXPECT_FLOAT_EQ (phraseRoleWeight (phraseSupport), 0.6f);
    EXPECT_FLOAT_EQ (phraseRoleWeight (phraseEnding), 0.75f);
    EXPECT_FLOAT_EQ (phraseRoleWeight (7), 0.0f);
    EXPECT_FLOAT_EQ (grooveModeHatFactor (1), 0.72f);
    EXPECT_FLOAT_EQ (grooveModeHatFactor (5), 1.0f);

    struct Case
    {
        int interpretation;
        float bpm;
        int level;
    };

    const Case cases[] { { 0, 119.9f, 0 }, { 0, 120.0f, 1 }, { 0, 140.0f, 2 }, { 0, 300.0f, 2 }, { 1, 200.0f, 0 }, { 2, 30.0f, 1 }, { 2, 125.9f, 1 }, { 2, 126.0f, 2 } };

    for (const auto& c : cases)
    {
        auto project = makeDefaultPatternProject();
        project.settings.tempoInterpretation = c.interpretation;
        project.settings.bpm = c.bpm;
        EXPECT_EQ (halfTimeLevel (project), c.level) << c.interpretation << " " << c.bpm;
    }
}

TEST (DustgroovePhrasePlan, ShortPlansDrawNothing)
{
    RecordingRandomSource rng (5);
    EXPECT_EQ (buildDustgroovePhrasePlan (1, 0.5f, 0, 0.5f, rng), (DustgroovePhrasePlan { phraseStatement }));
    EXPECT_EQ (buildDustgroovePhrasePlan (0, 0.5f, 0, 0.5f, rng), (DustgroovePhrasePlan { phraseStatement }));
    EXPECT_EQ (buildDustgroovePhrasePlan (2, 0.5f, 6, 0.5f, rng), (DustgroovePhrasePlan { phraseStatement, phraseEnding }));
    EXPECT_EQ (rng.drawCount(), 0u);

    EXPECT_EQ (phraseRoleNames ({ 0, 1, 2, 3, 9 }), "statement|variation|support|ending|base");
    EXPECT_EQ (phraseRoleNames ({}), "");
}

TEST (DustgroovePhrasePlan, AFailedChanceFallsThroughToTheNextRule)
{
    // Classic, energy 0.15, density 0.3: the chances are variation 0.653 for bar 1, ending 0.396 for
    // bar 3, then support 0.216, variation 0.33, support 0.33. Seed 120 fails every one of them, so bar 1
    // draws once, bars 2, 4, 5 and 6 three times and bar 3 four times (its ending test, then the three
    // middle-bar tests); the last bar is an ending without a draw.
    RecordingRandomSource rng (120);
    const auto plan = buildDustgroovePhrasePlan (8, 0.15f, dustgrooveClassicId, 0.3f, rng);
    EXPECT_EQ (plan, (DustgroovePhrasePlan { 0, 0, 0, 0, 0, 0, 0, 3 }));
    EXPECT_EQ (rng.drawCount(), 1u + 3u + 4u + 3u + 3u + 3u);

    // Seed 27: bar 1 is a variation on its first draw, bars 4 and 6 are variations on their second.
    RecordingRandomSource rng27 (27);
    EXPECT_EQ (buildDustgroovePhrasePlan (8, 0.15f, dustgrooveClassicId, 0.3f, rng27), (DustgroovePhrasePlan { 0, 1, 0, 0, 1, 0, 1, 3 }));
    EXPECT_EQ (rng27.drawCount(), 1u + 3u + 4u + 2u + 3u + 2u);

    // Every plan starts with a statement and ends with an ending; roles stay inside 0..3.
    for (std::uint32_t seed = 1; seed < 60; ++seed)
    {
        RandomSource r (seed);
        const auto p = buildDustgroovePhrasePlan (16, 0.6f, dustgrooveJazzyId, 0.8f, r);
        ASSERT_EQ (p.size(), 16u);
        EXPECT_EQ (p.front(), phraseStatement);
        EXPECT_EQ (p.back(), phraseEnding);

        for (auto role : p)
        {
            EXPECT_TRUE (role >= 0 && role <= 3);
        }
    }
}

TEST (DustgroovePhrasePlan, GrooveDecisionDrawsTwoOutputsOrThreeWithReferences)
{
    DustgrooveEngine engine;

    {
        auto project = projectWith (0, 4);
        RecordingRandomSource rng (3);
        const auto decision = engine.chooseGrooveMode (project, dustgrooveSubstyleProfile (0), rng);
        EXPECT_EQ (rng.drawCount(), 2u);
        EXPECT_FALSE (decision.busy);
        EXPECT_NEAR (decision.barEnergy, 0.15f, 1e-6f); // Classic 0.14 raised to the floor
    }

    {
        // Dusty is busy from its tempo reference: energy 0.72 * 0.16 + 0.26 + 0.02.
        auto project = projectWith (1, 4, 0.7f);
        RecordingRandomSource rng (3);
        const auto decision = engine.chooseGrooveMode (project, dustgrooveSubstyleProfile (1), rng);
        EXPECT_TRUE (decision.busy);
        EXPECT_NEAR (decision.barEnergy, 0.3952f, 1e-5f);
        EXPECT_EQ (rng.drawCount(), 2u);

        // Already busy: sparse references add no draw.
        addOffGridHatReference (project);
        RecordingRandomSource again (3);
        engine.chooseGrooveMode (project, dustgrooveSubstyleProfile (1), again);
        EXPECT_EQ (again.drawCount(), 2u);
    }

    {
        // Classic with references that leave most eighths empty and nothing on the quarters: one more
        // uniform decides the busy flag before the two outputs of the mode choice.
        auto project = projectWith (0, 4);
        addOffGridHatReference (project);
        const auto summary = summarizeDustgrooveReferences (project);
        ASSERT_TRUE (summary.valid);
        EXPECT_FLOAT_EQ (summary.emptySlotShare, 6.0f / 8.0f);
        EXPECT_FLOAT_EQ (summary.onGridShare, 0.0f);
        EXPECT_FLOAT_EQ (summary.offGridShare, 1.0f);

        RecordingRandomSource rng (3);
        const auto decision = engine.chooseGrooveMode (project, dustgrooveSubstyleProfile (0), rng);
        EXPECT_EQ (rng.drawCount(), 3u);
        EXPECT_EQ (decision.busy, (float) (rng.drawn()[0] >> 8) * (1.0f / 16777216.0f) < 0.42f);
    }
}

TEST (DustgroovePhrasePlan, ReferenceSummaryCountsPositionsAndLateKicks)
{
    auto project = makeDefaultPatternProject();
    HatReferenceInput hats;
    hats.valid = true;
    hats.bars.resize (2);
    hats.bars[0].notes = { { 3000, 90 } }; // position 12: a quarter, eighth slot 6
    hats.bars[1].notes = { { 240, 90 }, { 480, 90 } }; // only the first bar counts
    project.styleControls.hatReferenceSet = { true, 1, { hats } };

    KickReferenceInput kicks;
    kicks.valid = true;
    kicks.bars.resize (1);
    kicks.bars[0].hits = { { 0, 100 }, { 11, 90 }, { 14, 80 }, { 6, 70 } };
    project.styleControls.kickReferenceSet = { true, 1, { kicks } };

    const auto s = summarizeDustgrooveReferences (project);
    ASSERT_TRUE (s.valid);
    EXPECT_FLOAT_EQ (s.onGridShare, 1.0f);
    EXPECT_FLOAT_EQ (s.offGridShare, 0.0f);
    EXPECT_FLOAT_EQ (s.emptySlotShare, 7.0f / 8.0f);
    EXPECT_FLOAT_EQ (s.lateKickShare, 0.5f);

    EXPECT_FALSE (summarizeDustgrooveReferences (makeDefaultPatternProject()).valid);
}

TEST (DustgroovePhrasePlan, BarContextsDrawTwicePerBarAndStayInRange)
{
    for (int index = 0; index < 6; ++index)
    {
        const auto& profile = dustgrooveSubstyleProfile (index);

        for (int bars : { 1, 2, 4, 8, 16 })
        {
            for (float density : { 0.2f, 0.5f, 0.9f })
            {
                auto project = projectWith (index, bars, density, 4242);
                RandomSource planRng (9);
                const auto plan = buildDustgroovePhrasePlan (bars, 0.4f, profile.id, density, planRng);

                RecordingRandomSource rng (77);
                const auto result = buildDustgrooveBarContexts (project, profile, plan, true, rng);
                ASSERT_EQ (rng.drawCount(), 2u * (size_t) bars);
                ASSERT_EQ (result.contexts.size(), (size_t) bars);
                EXPECT_EQ (result.barCount, bars);
                EXPECT_TRUE (result.busy);

                float sum = 0.0f;

                for (size_t i = 0; i < result.contexts.size(); ++i)
                {
                    const auto& c = result.contexts[i];
                    EXPECT_EQ (c.bar, (int) i);
                    EXPECT_EQ (c.phraseRole, plan[i]);
                    EXPECT_TRUE (c.energy >= 0.08f && c.energy <= 0.96f);
                    EXPECT_TRUE (c.hatDensity >= 0.05f && c.hatDensity <= 0.98f);
                    EXPECT_TRUE (c.swingFeel >= 0.35f && c.swingFeel <= 0.86f);
                    EXPECT_TRUE (c.hatDrive >= 0.05f && c.hatDrive <= 0.96f);
                    EXPECT_EQ (c.backbeat, c.snarePush > 0.34f);

                    const auto anyAllowance = c.rideAllowed || c.openHatAllowed || c.percAllowed || c.ghostKickAllowed || c.clapGhostAllowed;
                    EXPECT_FALSE (c.sparse && anyAllowance);

                    if (profile.id == dustgrooveLofiRapId)
                    {
                        EXPECT_FALSE (c.ghostKickAllowed || c.rideAllowed || c.clapGhostAllowed);
                    }

                    if (profile.id == dustgrooveRussianUndergroundId)
                    {
                        EXPECT_FALSE (c.openHatAllowed || c.rideAllowed || c.clapGhostAllowed);
                    }

                    sum += c.hatDensity;
                }

                EXPECT_FLOAT_EQ (result.meanHatDensity, sum / (float) bars);
            }
        }
    }
}

TEST (DustgroovePhrasePlan, BarContextArithmeticOfOneBar)
{
    // Classic, density 0.5, Auto, not busy: statement bar 0 of seed 1.
    auto project = projectWith (0, 1, 0.5f, 1);
    RecordingRandomSource rng (2024);
    const auto result = buildDustgrooveBarContexts (project, dustgrooveSubstyleProfile (0), { phraseStatement }, false, rng);
    const auto& c = result.contexts.front();

    // Bar hash with salt k: ((1 + k) * 1103515245 + 12345) mod 2^32 mod 1000.
    auto hash = [] (std::uint32_t salt)
    { return ((float) (((1u + salt) * 1103515245u + 12345u) % 1000u) / 999.0f - 0.5f) * 0.18f; };
    const auto u = (float) (rng.drawn()[0] >> 8) * (1.0f / 16777216.0f);
    const auto j = u * 0.12f - 0.06f + hash (51);

    EXPECT_FLOAT_EQ (c.energy, std::clamp (0.0f * 0.8f + 0.48f + 0.0f + j * 0.5f, 0.08f, 0.96f));
    EXPECT_FLOAT_EQ (c.swingFeel, 0.57f * 0.2f + 0.57f);
    EXPECT_FLOAT_EQ (c.openHatLift, std::clamp (0.28f + hash (85) * 0.22f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ (c.hatAccent, std::clamp (0.18f + hash (187), 0.0f, 1.0f));
    EXPECT_FALSE (c.rideAllowed); // Classic's second groove weight is 0.01
}

TEST (DustgroovePhrasePlan, ContextLookupOutsideTheBars)
{
    std::vector<DustgrooveBarContext> contexts (2);
    EXPECT_EQ (barContextAt (contexts, 1), &contexts[1]);
    EXPECT_EQ (barContextAt (contexts, 2), nullptr);
    EXPECT_EQ (barContextAt (contexts, -1), nullptr);
}
