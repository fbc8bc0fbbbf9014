/*
 * Checks the bar-by-bar plan that the drill lanes are generated from. The bar count decides the
 * role of each bar, while the density setting and style controls steer hat density, micro feel,
 * kick density and 808 move. Several tests compare the plan's summary string, which lists role,
 * hat density, feel, kick density and 808 move in that order after the bar number. The others call
 * the control mapping, the kick candidate table and the name lookups on their own.
 */
#include "DrillTestSupport.h"

using namespace dsg;
using namespace dsg::drilltest;

namespace
{
    std::vector<int> rolesOf (const DrillPhrasePlan& plan)
    {
        std::vector<int> roles;

        for (const auto& bar : plan.barPlans)
            roles.push_back (bar.phraseRole);

        return roles;
    }
} // namespace

TEST (DrillPhrasePlan, FourNeutralBarsReadAsTheReferenceSummary)
{
    auto project = makeDrillProject (1, 4);
    project.settings.densityAmount = 0.5f;
    const auto plan = buildDrillPhrasePlan (project);

    EXPECT_EQ (plan.bars, 4);
    EXPECT_EQ (plan.summary,
               "B1:Statement/Medium/Light/Medium/Anchor | B2:Response/Medium/Light/Medium/Anchor | "
               "B3:Lift/Dense/Light/Medium/Anchor | B4:Release/Medium/Light/Medium/Release");

    const std::vector<std::array<int, 4>> kicks { { 0, 10, -1, -1 }, { 0, 10, -1, -1 }, { 0, 9, -1, -1 }, { 0, 15, -1, -1 } };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (plan.barPlans[i].kickSteps, kicks[i]) << i;

    const auto& release = plan.barPlans[3];
    EXPECT_EQ (release.snareSteps, (std::array<int, 2> { 8, 12 }));
    EXPECT_EQ (release.hatAnchorSteps, (std::array<int, 6> { 0, 3, 6, 8, 11, 15 }));
    // Ghosts sit one and two steps either side of a snare: 6, 7, 9 and 10 around 8. The Release
    // bar has a second snare on 12, but its four slots go to the first.
    EXPECT_EQ (release.snareGhostSteps, (std::array<int, 4> { 6, 7, 9, 10 }));
    EXPECT_EQ (plan.barPlans[1].snareGhostSteps, (std::array<int, 4> { 10, 11, 13, 14 }));
    EXPECT_EQ (plan.barPlans[2].sub808Steps, (std::array<int, 4> { 0, 5, 9, 12 }));
    // Parity counts from index 0: the first bar is even and the fourth, index 3, is odd, although
    // the summary numbers the bars from 1.
    EXPECT_TRUE (plan.barPlans[0].isFirstBar && plan.barPlans[0].isEvenBar && release.isLastBar && release.isOddBar);
}

TEST (DrillPhrasePlan, ControlWeightMapsTheDensityControl)
{
    auto project = makeDrillProject();

    // The weight climbs in a straight line from 0 at 0.55 to 1 at 1.6 and is clamped outside: (1.0
    // - 0.55) / (1.6 - 0.55) = 0.428571.
    for (const auto& [control, weight] : { std::pair { 1.0f, 0.428571f }, std::pair { 0.2f, 0.0f }, std::pair { 0.55f, 0.0f }, std::pair { 1.6f, 1.0f }, std::pair { 2.0f, 1.0f } })
    {
        project.styleControls.styleMultipliers[2 * LaneType::Kick] = control;
        EXPECT_NEAR (drillControlWeight (project, LaneType::Kick), weight, 1e-6f) << control;
    }
}

TEST (DrillPhrasePlan, RolesFollowTheBarCount)
{
    struct Case
    {
        int bars;
        std::vector<int> roles;
    };

    // Counts below 1 give one bar. The last bar becomes the Release, except in a one-bar pattern,
    // which stays a Statement; in eight bars the fourth is therefore a Response, not a Release.
    for (const auto& c : { Case { 0, { drillStatement } },
                           Case { -3, { drillStatement } },
                           Case { 1, { drillStatement } },
                           Case { 2, { drillStatement, drillRelease } },
                           Case { 8, { drillStatement, drillResponse, drillLift, drillResponse, drillStatement, drillResponse, drillLift, drillRelease } } })
    {
        const auto plan = buildDrillPhrasePlan (makeDrillProject (1, c.bars));
        EXPECT_EQ (rolesOf (plan), c.roles) << c.bars;
    }

    const auto single = buildDrillPhrasePlan (makeDrillProject (1, 1));
    EXPECT_EQ (single.barPlans[0].snareSteps[0], 8);
    EXPECT_TRUE (single.summary.startsWith ("B1:Statement/"));
    EXPECT_FALSE (single.summary.contains (" | "));
    EXPECT_TRUE (single.barPlans[0].isFirstBar && single.barPlans[0].isLastBar);
}

TEST (DrillPhrasePlan, HighControlsPushTheBarsAndAReleaseStaysARelease)
{
    auto project = makeDrillProject (1, 4);
    project.settings.densityAmount = 1.0f;
    project.styleControls.styleMultipliers.fill (2.0f);
    const auto plan = buildDrillPhrasePlan (project);

    // Dense hats, Drag on Response, Push on Lift, pushed kicks and a moving 808 before the release.
    EXPECT_EQ (plan.summary,
               "B1:Statement/Dense/Light/Push/Move | B2:Response/Dense/Drag/Push/Move | "
               "B3:Lift/Dense/Push/Push/Move | B4:Release/Dense/Drag/Push/Release");
    EXPECT_EQ (plan.barPlans[0].kickSteps, (std::array<int, 4> { 0, 14, -1, -1 }));
    EXPECT_EQ (plan.barPlans[3].kickSteps, (std::array<int, 4> { 0, 11, 15, -1 }));

    // The same four-bar project goes to the other extreme, so both the density and the controls
    // must be overwritten. The Lift's hats stay one level above the others, Medium against Sparse,
    // and the Response keeps a Light feel where the rest have None.
    project.settings.densityAmount = 0.0f;
    project.styleControls.styleMultipliers.fill (0.0f);
    EXPECT_EQ (buildDrillPhrasePlan (project).summary,
               "B1:Statement/Sparse/None/Sparse/Hold | B2:Response/Sparse/Light/Sparse/Hold | "
               "B3:Lift/Medium/None/Sparse/Hold | B4:Release/Sparse/None/Sparse/Release");
}

TEST (DrillPhrasePlan, KickCandidatesByRoleDensityAndMove)
{
    struct Case
    {
        int role, density, move;
        std::array<int, 4> steps;
    };

    // Step 0 leads each row. The density picks a Lift's second step, 5, 9 or 13 from Sparse to
    // Push, and among these rows only a Release on Push offers three candidates.
    for (const auto& c : { Case { drillStatement, drillKickSparse, drillSubMove, { 0, -1, -1, -1 } }, // Sparse wins over Move
                           Case { drillStatement, drillKickMedium, drillSubMove, { 0, 14, -1, -1 } },
                           Case { drillResponse, drillKickPush, drillSubHold, { 0, 15, -1, -1 } },
                           Case { drillResponse, drillKickSparse, drillSubHold, { 0, 7, -1, -1 } },
                           Case { drillLift, drillKickMedium, drillSubAnchor, { 0, 9, -1, -1 } },
                           Case { drillLift, drillKickPush, drillSubAnchor, { 0, 13, -1, -1 } },
                           Case { drillLift, drillKickSparse, drillSubMove, { 0, 5, -1, -1 } },
                           Case { drillRelease, drillKickPush, drillSubRelease, { 0, 11, 15, -1 } },
                           Case { drillRelease, drillKickMedium, drillSubMove, { 0, 15, -1, -1 } },
                           Case { drillRelease, drillKickSparse, drillSubRelease, { 0, 14, -1, -1 } } })
        EXPECT_EQ (drillPlanStepCandidates (c.role, c.density, c.move), c.steps) << c.role << " " << c.density << " " << c.move;
}

TEST (DrillPhrasePlan, NamesFallBackOutsideTheirRange)
{
    // Each out-of-range value falls back to its own lookup's default: Statement, Medium, Light or
    // Anchor, which is how a neutral first bar reads. The role 3 and the kick density 2 are still
    // in range.
    EXPECT_EQ (drillPhraseRoleName (3), "Release");
    EXPECT_EQ (drillPhraseRoleName (9), "Statement");
    EXPECT_EQ (drillHatDensityName (-1), "Medium");
    EXPECT_EQ (drillMicroFeelName (4), "Light");
    EXPECT_EQ (drillKickDensityName (2), "Push");
    EXPECT_EQ (drillSub808MoveName (7), "Anchor");
}
