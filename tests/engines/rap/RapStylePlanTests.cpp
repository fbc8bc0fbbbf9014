/*
 * Checks how Rap turns its settings and reference material into numbers: the blended style
 * multipliers and groove amounts, the role of each bar, and the kick and hat profiles read from
 * stored reference bars. The style tests apply the overrides repeatedly to see which values start
 * afresh and which carry on from the last result. The plan test records the raw random draws and
 * replays the decisions from them. The reference tests fill the style controls by hand and compare
 * shares and rates worked out on paper.
 */
#include "RapTestSupport.h"
#include "engines/EngineTestSupport.h"

#include "generation/ReferenceTestInputs.h"
#include "generation/StyleResolution.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;

namespace
{
    constexpr size_t clapGhostAccent = 7;

    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result stays below 1.
    // For example 0x80000000 becomes 8388608 / 16777216 = 0.5.
    float uniformOf (std::uint32_t x) { return (float) (x >> 8) * (1.0f / 16777216.0f); }
} // namespace

TEST (RapStyle, ClapAccentIsBlendedFromItsResetValueEachTime)
{
    // Without an accent feature the default 0.55 gives a target of 1.077, reached by 65 %.
    auto project = makeRapProject (0);
    const StyleLabProfile bare;

    project.resetStyleControls();
    applyRapControlOverrides (bare, project);
    EXPECT_NEAR (project.styleControls.styleMultipliers[clapGhostAccent], 1.05005f, 1e-6f);
    const auto timingOnce = project.settings.timingAmount;

    // The reset is what makes the two results equal. A second blend starting from 1.05005 would
    // give 1.05005 + (1.077 - 1.05005) * 0.65 = 1.06757. The groove amounts in settings are not
    // put back by it.
    project.resetStyleControls();
    applyRapControlOverrides (bare, project);
    EXPECT_NEAR (project.styleControls.styleMultipliers[clapGhostAccent], 1.05005f, 1e-6f);

    // The groove fields drift further with every resolve (0.4 -> 0.355 -> 0.317); the multipliers do not.
    EXPECT_NEAR (timingOnce, 0.355f, 1e-6f);
    EXPECT_NEAR (project.settings.timingAmount, 0.3170875f, 1e-6f);
}

TEST (RapStyle, ResolvingTwiceDriftsTheGrooveButNotTheMultipliers)
{
    RapEngine engine;
    auto once = makeRapProject (0);
    once.settings.timingAmount = 0.9f;
    auto twice = once;

    engine.resolveStyleParams (once);
    engine.resolveStyleParams (twice);
    engine.resolveStyleParams (twice);

    // EastCoast's accent push 0.18: 1 + (0.18 * 0.14) * 0.65.
    EXPECT_NEAR (once.styleControls.styleMultipliers[clapGhostAccent], 1.01638f, 1e-5f);
    EXPECT_EQ (twice.styleControls.styleMultipliers, once.styleControls.styleMultipliers);
    EXPECT_LT (twice.settings.timingAmount, once.settings.timingAmount);
    EXPECT_LT (once.settings.timingAmount, 0.9f);
}

TEST (RapStyle, SwingWithoutAStyleValueStaysBetween50And64)
{
    const StyleLabProfile bare;

    // Inputs of 50 and 60 come back unchanged. The 67.6 expected for 70 matches a move of 40 %
    // toward the upper bound: 70 - (70 - 64) * 0.4, so the bound is where the blend aims and not a
    // cap on the result.
    for (const auto& [swing, expected] : { std::pair { 60.0f, 60.0f }, std::pair { 50.0f, 50.0f }, std::pair { 70.0f, 67.6f } })
    {
        auto project = makeRapProject (0);
        project.settings.swingPercent = swing;
        applyRapControlOverrides (bare, project);
        EXPECT_NEAR (project.settings.swingPercent, expected, 1e-4f) << swing;
    }
}

TEST (RapPlan, OneDrawPerInnerBarAndAnEndingLastBar)
{
    RecordingRandomSource one (5);
    EXPECT_EQ (buildRapBarRolePlan (1, 0.5f, one, rapSubstyleProfile (0)), BarRolePlan { 0 });
    EXPECT_EQ (one.drawCount(), 0u);

    // A bar count of 0 still gives a plan with one entry, so a caller can read the first bar's
    // role without a check.
    EXPECT_EQ (buildRapBarRolePlan (0, 0.5f, one, rapSubstyleProfile (0)).size(), 1u);

    for (std::uint32_t seed = 1; seed < 30; ++seed)
    {
        RecordingRandomSource rng (seed);
        const auto plan = buildRapBarRolePlan (4, 0.0f, rng, rapSubstyleProfile (0));
        // Four bars take two draws because the first and last roles are fixed. This has to be an
        // ASSERT, since the lines below index into the recorded draws and the plan.
        ASSERT_EQ (rng.drawCount(), 2u);
        ASSERT_EQ (plan.size(), 4u);
        EXPECT_EQ (plan[0], baseBar);
        EXPECT_EQ (plan[1], uniformOf (rng.drawn()[0]) < 0.22f ? variationBar : baseBar);
        EXPECT_EQ (plan[2], uniformOf (rng.drawn()[1]) < 0.22f ? variationBar : baseBar);
        EXPECT_EQ (plan[3], endingBar);
    }
}

TEST (RapReference, KickBarsWrapByTheStoredCountAndClampSteps)
{
    auto project = makeRapProject (0);
    auto& set = project.styleControls.kickReferenceSet;
    EXPECT_FALSE (rapReferenceBarProfile (project, 0).valid);

    set.inputs = { enginetest::kickReferenceInput ({ { 0 }, { 0, 6, 17 }, { 8, 14, 15, 3 } }) };
    set.count = 1;
    set.valid = true;

    // Bar index 4 reads stored bar 1, index -1 stored bar 2.
    const auto four = rapReferenceBarProfile (project, 4);
    ASSERT_TRUE (four.valid);
    // Each hit adds a quarter: three hits give 0.75 here, and the four hits of stored bar 2 give
    // 1.0 below.
    EXPECT_FLOAT_EQ (four.density, 0.75f);
    EXPECT_FLOAT_EQ (four.stepRate[15], 1.0f); // step 17 counts on 15, as an end hit
    EXPECT_FLOAT_EQ (four.downbeatShare, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (four.middleShare, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (four.endShare, 1.0f / 3.0f);

    const auto last = rapReferenceBarProfile (project, -1);
    EXPECT_FLOAT_EQ (last.density, 1.0f);
    // Hits 14 and 15 are the end hits, two out of four.
    EXPECT_FLOAT_EQ (last.endShare, 0.5f);

    // A declared count beyond the stored bars skips the input for the missing bars; a second input
    // halves the step rates.
    set.inputs.push_back (enginetest::kickReferenceInput ({ { 0, 8 } }, 4));
    // set.count is still 1 at this point, yet the second input takes part, so the averages run
    // over the inputs present.
    const auto shared = rapReferenceBarProfile (project, 0);
    EXPECT_FLOAT_EQ (shared.stepRate[0], 1.0f);
    EXPECT_FLOAT_EQ (shared.stepRate[8], 0.5f);
    // The mean is taken over the inputs that have the bar. Dividing by both inputs would give 0.5
    // here.
    EXPECT_FLOAT_EQ (rapReferenceBarProfile (project, 1).stepRate[6], 1.0f); // the second input has no bar 1
}

TEST (RapReference, HatSummaryRoundsTicksToThirtySeconds)
{
    // A bar of 3840 ticks has 32 slots of 120 ticks. 3830 / 120 is about 31.9 and would round to
    // 32, so it is held at 31, the last slot; negative ticks are held at 0 in the same way.
    EXPECT_EQ (rapThirtySecondOfTick (3830), 31);
    EXPECT_EQ (rapThirtySecondOfTick (60), 1); // a half rounds away from zero
    EXPECT_EQ (rapThirtySecondOfTick (-200), 0);

    auto project = makeRapProject (0);
    auto& set = project.styleControls.hatReferenceSet;
    EXPECT_FALSE (rapHatReferenceSummary (project, 0).valid);

    set.inputs = { test::hatReferenceInput ({ { 0, 240, 3830 } }) };
    set.count = 1;
    set.valid = true;

    const auto summary = rapHatReferenceSummary (project, 3);
    ASSERT_TRUE (summary.valid);
    EXPECT_FLOAT_EQ (summary.notesPerBar, 3.0f);
    EXPECT_FLOAT_EQ (summary.offbeatShare, 2.0f / 3.0f); // steps 1 and 15
    EXPECT_FLOAT_EQ (summary.emptyEighthShare, 6.0f / 8.0f); // slots 0 and 7 hold hits
}

TEST (RapReference, HatBarProfileWeighsTheSingleInputsLists)
{
    StyleControls controls;
    EXPECT_FALSE (rapHatReferenceBarProfile (controls, 0).valid);

    controls.hatReference.valid = true;
    HatReferenceBar bar;
    bar.gridSteps = { 0, 3 };
    bar.offGridSlots = { 5 }; // 16th step 2, an odd 32nd
    controls.hatReference.bars = { bar };

    const auto single = rapHatReferenceBarProfile (controls, 2);
    ASSERT_TRUE (single.valid);
    // Grid hits weigh 0.8 and the off-grid hit 0.7 in the note count, but that hit adds 0.6 to the
    // eighth and thirty-second figures. Step 3 alone supplies the offbeat 0.5, because slot 5
    // falls on the even step 2.
    EXPECT_NEAR (single.notesPerBar, 0.8f + 0.8f + 0.7f, 1e-6f);
    EXPECT_NEAR (single.offbeatShare, 0.5f / 2.3f, 1e-6f);
    EXPECT_NEAR (single.thirtySecondShare, 0.6f / 2.3f, 1e-6f);
    EXPECT_NEAR (single.eighthRate[1], 0.8f + 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ (single.emptyEighthShare, 6.0f / 8.0f);

    // The set adds a bar of its own; the rates are means over both.
    controls.hatReferenceSet.inputs = { test::hatReferenceInput ({ { 0, 360 } }) };
    const auto both = rapHatReferenceBarProfile (controls, 0);
    EXPECT_NEAR (both.notesPerBar, (2.3f + 2.0f) / 2.0f, 1e-6f);
    EXPECT_NEAR (both.eighthRate[0], (0.8f + 2.0f) / 2.0f, 1e-6f);
    // The weights are pooled before dividing: 1.6 / 4.3 is about 0.372, while the mean of the two
    // separate shares would be about 0.380.
    EXPECT_NEAR (both.thirtySecondShare, (0.6f + 1.0f) / 4.3f, 1e-6f); // 32nd 3 is odd
}
