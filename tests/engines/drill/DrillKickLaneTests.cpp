/*
 * Pins down how the drill kick lane turns a bar plan, optional reference patterns and random draws
 * into kick notes. Some tests run the whole generator and read the resulting lane; the others call
 * its parts directly: the kick count of a bar, the collection of reference hits, the velocity
 * profile and the merging of candidates. Where the draws would blur the result, a test rebuilds it
 * from the recorded outputs, repeats it over many seeds or accepts a range.
 */
#include "DrillTestSupport.h"

using namespace dsg;
using namespace dsg::drilltest;

namespace
{
    KickReferenceInput kickInput (std::vector<std::vector<KickStepHit>> bars)
    {
        KickReferenceInput input;
        input.valid = true;

        for (auto& hits : bars)
            input.bars.push_back ({ 0, std::move (hits) });

        return input;
    }

    PatternProject withKickReferences (std::vector<KickReferenceInput> inputs)
    {
        auto project = makeDrillProject (1, 1);
        // Braced initialisers run from left to right, so the size is read before the inputs are
        // moved away.
        project.styleControls.kickReferenceSet = { true, (int) inputs.size(), std::move (inputs) };
        return project;
    }

    DrillBarPlan barWith (int role, int kickDensity, int sub808Move)
    {
        auto bar = barPlanOf (role);
        bar.kickDensity = kickDensity;
        bar.sub808Move = sub808Move;
        bar.kickSteps = drillPlanStepCandidates (role, kickDensity, sub808Move);
        return bar;
    }
} // namespace

TEST (DrillKickLane, ASparseStatementGetsOneAnchoredKickFromTwoDraws)
{
    const auto project = makeDrillProject (1, 1);
    const auto plan = planOf ({ barWith (drillStatement, drillKickSparse, drillSubAnchor) });
    EXPECT_EQ (drillKickCountForBar (plan.barPlans[0]), 1);

    LaneTrack kick;
    RecordingRandomSource rng (41);
    generateDrillKickLane (kick, project, plan, rng);

    // Velocity first, then the score draw.
    ASSERT_EQ (rng.drawCount(), 2u);
    // Output 0 belongs to the velocity, so the expected value is rebuilt from there with the
    // bounds 100 and 118. Swapping the two draws in the generator would break this although the
    // draw count stayed 2.
    size_t index = 0;
    const auto velocity = intFromOutputs (rng.drawn(), index, 100, 118);
    ASSERT_EQ (kick.notes.size(), 1u);
    EXPECT_EQ (kick.notes[0].step, 0);
    EXPECT_EQ (kick.notes[0].velocity, velocity);
    EXPECT_EQ (kick.notes[0].semanticRole, drillRole::kickAnchor);
    EXPECT_EQ (kick.notes[0].pitch, 36);
    EXPECT_EQ (kick.laneRole, "drill_kick");
}

TEST (DrillKickLane, CountsFollowRoleDensityAndMove)
{
    struct Case
    {
        int role, density, move, count;
    };

    // Push alone does not give a Lift its third kick: with Move it gets 3, with Anchor 2. A
    // Release drops from 3 on Push to 2 on Medium, and on Sparse a Response still gets 2 where a
    // Statement gets 1.
    for (const auto& c : { Case { drillStatement, drillKickSparse, drillSubHold, 1 },
                           Case { drillStatement, drillKickPush, drillSubMove, 2 },
                           Case { drillResponse, drillKickSparse, drillSubHold, 2 },
                           Case { drillLift, drillKickPush, drillSubMove, 3 },
                           Case { drillLift, drillKickPush, drillSubAnchor, 2 },
                           Case { drillRelease, drillKickPush, drillSubRelease, 3 },
                           Case { drillRelease, drillKickMedium, drillSubRelease, 2 } })
        EXPECT_EQ (drillKickCountForBar (barWith (c.role, c.density, c.move)), c.count) << c.role << " " << c.density << " " << c.move;
}

TEST (DrillKickLane, ReferencesFillTheBarButNeverTheSnare)
{
    // A pushed Release bar (snares on 8 and 12, kick candidates 0, 11, 15): three kicks. The references
    // lack the key step 0, so one kick stays free for the plan's anchor.
    const auto plan = planOf ({ barWith (drillRelease, drillKickPush, drillSubRelease) });
    const auto project = withKickReferences ({ kickInput ({ { { 8, 127 }, { 13, 90 }, { 5, 100 }, { 13, 120 } } }) });

    const auto reference = collectDrillKickReferenceBarHits (project.styleControls, 0, project.settings.seed);
    ASSERT_TRUE (reference.valid);
    // The hit on 8 still counts here, as 5, 8 and 13 remain of the four; the generator is what
    // leaves the snare step out. The hits come back in step order, so index 2 is step 13.
    EXPECT_EQ (reference.hits.size(), 3u); // one pair per step, the louder one
    EXPECT_EQ (reference.hits[2].velocity, 120);

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        LaneTrack kick;
        RandomSource rng (seed);
        generateDrillKickLane (kick, project, plan, rng);

        // k = 3 - 1 = 2 reference kicks: 13 (76 + 26.4 + 10 late Release bonus) beats 5; the anchor joins.
        EXPECT_EQ (stepsOf (kick.notes), (std::vector<int> { 0, 5, 13 })) << seed;
        EXPECT_EQ (kick.notes[2].semanticRole, drillRole::kickPickup);
    }
}

TEST (DrillKickLane, CandidatesOnOneStepMerge)
{
    std::vector<DrillKickHit> hits;
    // Step 13 keeps the best of both candidates: velocity 90 from the first, score 130 and the
    // anchored flag from the second, and the role of the higher score. On step 0 the anchor role
    // wins although its score of 90 is below 100. The list stays in the order the steps first
    // came, 13 before 0.
    mergeDrillKickHit (hits, 13, 90, drillRole::kickSupport, 120, false);
    mergeDrillKickHit (hits, 13, 80, drillRole::kickPickup, 130, true);
    mergeDrillKickHit (hits, 0, 100, drillRole::kickSupport, 100, false);
    mergeDrillKickHit (hits, 0, 99, drillRole::kickAnchor, 90, false);
    mergeDrillKickHit (hits, 0, 98, drillRole::kickPickup, 90, false); // an anchor stays an anchor

    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (hits[0].velocity, 90);
    EXPECT_EQ (hits[0].score, 130);
    EXPECT_TRUE (hits[0].isAnchored);
    EXPECT_EQ (hits[0].role, drillRole::kickPickup);
    EXPECT_EQ (hits[1].role, drillRole::kickAnchor);
    EXPECT_EQ (hits[1].velocity, 100);
}

TEST (DrillKickLane, TheProfileBlendsVelocitiesAndRaisesScores)
{
    // The reference input (tried from (bar x 7 + seed) mod 2 = 1) has no kicks in this bar: the profile
    // is present but empty, and the other input supplies the hits.
    const auto project = withKickReferences ({ kickInput ({ { { 10, 60 } } }), kickInput ({ {} }) });
    const auto profile = buildDrillKickBarProfile (project.styleControls, 0, 1);
    EXPECT_TRUE (profile.present);
    EXPECT_EQ (profile.stepWeights[10], 0.0f);

    const auto hits = collectDrillKickReferenceBarHits (project.styleControls, 0, 1);
    ASSERT_TRUE (hits.valid);
    EXPECT_EQ (hits.hits[0].step, 10);

    // Start at input 0 instead: its kick on 10 pulls the plan's velocity there halfway to 60.
    auto other = project;
    other.settings.seed = 2;
    const auto plan = planOf ({ barWith (drillStatement, drillKickMedium, drillSubAnchor) }); // kicks 0, 10
    LaneTrack kick;
    RandomSource rng (5);
    generateDrillKickLane (kick, other, plan, rng);
    ASSERT_EQ (stepsOf (kick.notes), (std::vector<int> { 0, 10 }));
    // Halfway to 60, the range 72 to 82 stands for an unblended velocity of 84 to 104, so a kick
    // that skipped the blend would land above the upper bound.
    EXPECT_TRUE (kick.notes[1].velocity >= 72 && kick.notes[1].velocity <= 82) << kick.notes[1].velocity;
}
