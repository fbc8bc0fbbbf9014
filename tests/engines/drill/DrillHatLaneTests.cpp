#include "DrillTestSupport.h"
#include "generation/ReferenceTestInputs.h"

#include <set>

using namespace dsg;
using namespace dsg::drilltest;

namespace
{
    // A Statement bar with a single hat anchor on step 0, not the last bar.
    DrillPhrasePlan oneAnchorPlan()
    {
        auto bar = barPlanOf (drillStatement);
        bar.hatAnchorSteps = { 0, -1, -1, -1, -1, -1 };
        auto plan = planOf ({ bar });
        plan.barPlans[0].isLastBar = false;
        return plan;
    }

    // Busy enough that every eighth asks for a subdivision.
    PatternProject busyProject()
    {
        auto project = makeDrillProject (1, 1);
        project.settings.densityAmount = 1.0f;
        project.styleControls.styleMultipliers[2 * LaneType::HiHat] = 2.0f;
        project.styleControls.styleMultipliers[drillHatDensityVariationControl] = 2.0f;
        return project;
    }

    void useHatSet (PatternProject& project, std::vector<HatReferenceInput> inputs)
    {
        project.styleControls.hatReferenceSet.valid = true;
        project.styleControls.hatReferenceSet.count = (int) inputs.size();
        project.styleControls.hatReferenceSet.inputs = std::move (inputs);
    }
} // namespace

TEST (DrillHatLane, AccentTablesAreTheFirstDrawsThenTheBackboneThenTheGapLoop)
{
    auto project = busyProject();
    LaneTrack hats;
    RecordingRandomSource rng (5150);
    generateDrillHatLane (hats, project, oneAnchorPlan(), rng);

    // 32 table draws, the backbone velocity, the subdivision's micro-offset, then its velocity.
    ASSERT_EQ (rng.drawCount(), 35u);
    const auto& out = rng.drawn();
    const auto backbone0 = drillClamp (0.82f + 0.3f * floatFromOutput (out[0]) + 0.16f, 0.72f, 1.34f);
    size_t index = 32;
    const auto expected = drillClampInt (drillRound (12.0f * 0.5f + 76.0f + 6.0f * (backbone0 - 0.8f) + 6.0f) + intFromOutputs (out, index, 0, 5), 72, 108);

    ASSERT_EQ (hats.notes.size(), 2u);
    EXPECT_EQ (hats.notes[0].semanticRole, drillRole::hatBackbone);
    EXPECT_EQ (hats.notes[0].velocity, expected);
    EXPECT_EQ (hats.notes[1].semanticRole, drillRole::hatSubdivision);
    EXPECT_EQ (hats.subProfile, "Main");
    EXPECT_EQ (hats.laneRole, "drill_hat");

    // A reference hit where the subdivision would land: its micro-offset is still drawn, its velocity not.
    useHatSet (project, { test::hatReferenceInput ({ { 0, 120 } }) });
    RecordingRandomSource blocked (5150);
    generateDrillHatLane (hats, project, oneAnchorPlan(), blocked);
    EXPECT_EQ (blocked.drawCount(), 33u);
    EXPECT_EQ (stepsOf (hats.notes), (std::vector<int> { 0, 0 }));
    EXPECT_EQ (hats.notes[1].microOffset, 120);
}

TEST (DrillHatLane, TenReferenceHitsAreCopiedAndOnlyEndingBarsAddToThem)
{
    std::vector<int> ticks;

    for (int i = 0; i < 10; ++i)
        ticks.push_back (i * 360 + 60);

    for (const auto role : { drillStatement, drillLift })
    {
        auto project = busyProject();
        project.styleControls.hatReference = test::hatReferenceInput ({ ticks });
        auto plan = planOf ({ barPlanOf (role), barPlanOf (drillStatement) });
        plan.barPlans[0].isLastBar = false;

        for (std::uint32_t seed = 1; seed <= 20; ++seed)
        {
            LaneTrack hats;
            RandomSource rng (seed);
            generateDrillHatLane (hats, project, plan, rng);

            int copies = 0, others = 0;

            for (const auto& n : hats.notes)
            {
                if (n.step >= 16)
                    continue;

                if (n.semanticRole == drillRole::hatReferenceCopy)
                    ++copies;
                else if (n.semanticRole != drillRole::hatBackbone)
                    ++others;
            }

            EXPECT_EQ (copies, 10);
            EXPECT_LE (others, role == drillLift ? 1 : 0) << seed;
        }
    }
}

TEST (DrillHatLane, HitsTurnIntoStepsAndOffsets)
{
    struct Case
    {
        int tick, bars, step, micro;
    };

    for (const auto& c : { Case { 840, 1, 3, 120 }, // halfway stays on the earlier step
                           Case { 841, 1, 4, -119 },
                           Case { 3830, 1, 15, -10 }, // the last step, from below
                           Case { 3700, 1, 15, 100 },
                           Case { 7679, 2, 31, -1 }, // past the last step: clamped back onto it
                           Case { -50, 1, 0, 0 } })
    {
        const auto note = drillHitToNote (c.tick, 200, drillRole::hatTriplet, 42, c.bars);
        EXPECT_EQ (note.step, c.step) << c.tick;
        EXPECT_EQ (note.microOffset, c.micro) << c.tick;
        EXPECT_EQ (note.velocity, 127);
    }
}

TEST (DrillHatLane, TheCapKeepsEveryProtectedHit)
{
    std::vector<DrillHatHit> hits;

    for (int i = 0; i < 4; ++i)
        appendDrillHatHit (hits, i * 240, 90, drillRole::hatBackbone, 100, true);

    appendDrillHatHit (hits, 100, 95, drillRole::hatSubdivision, 52, false);
    appendDrillHatHit (hits, 1500, 60, drillRole::hatTriplet, 70, false);
    appendDrillHatHit (hits, 1300, 70, drillRole::hatTriplet, 70, false);

    auto capped = hits;
    capDrillHatHits (capped, 3); // fewer than the protected hits
    EXPECT_EQ (capped.size(), 4u);

    capped = hits;
    capDrillHatHits (capped, 5); // one place left: the triplet with the higher velocity
    std::vector<int> ticks;

    for (const auto& h : capped)
        ticks.push_back (h.tick);

    EXPECT_EQ (ticks, (std::vector<int> { 0, 240, 480, 720, 1300 }));
}

TEST (DrillHatLane, ReferenceBarsAreFoundAndWeighed)
{
    // Exact hits win; without them the grid steps and the off-grid slots stand in.
    auto input = test::hatReferenceInput ({ { 500, 100, 100 }, {} }, 4);
    input.bars[1].gridSteps = { 2 };
    input.bars[1].offGridSlots = { 5 };

    DrillReferenceBarHits hits;
    ASSERT_TRUE (collectDrillReferenceBarHits (input, 4, hits)); // bar 4 wraps to stored bar 0
    EXPECT_EQ (hits.hits.size(), 2u);
    EXPECT_EQ (hits.hits[0].tick, 100);

    ASSERT_TRUE (collectDrillReferenceBarHits (input, -3, hits)); // wraps to stored bar 1
    ASSERT_EQ (hits.hits.size(), 2u);
    EXPECT_EQ (hits.hits[0].tick, 480);
    EXPECT_EQ (hits.hits[0].velocity, 96);
    EXPECT_EQ (hits.hits[1].velocity, 84);

    EXPECT_FALSE (collectDrillReferenceBarHits (input, 2, hits)); // declared bar 2 is not stored
    EXPECT_FALSE (hits.valid);

    // The single input's profile: 0.9 per grid step at velocity 96, 0.72 per slot at 84, windows by count.
    StyleControls controls;
    controls.hatReference = input;
    controls.hatReference.rolls = { { 1, 4, 7, 4, false }, { 1, 9, 8, 5, false }, { 0, 0, 3, 4, false } };
    controls.hatReference.tripletRolls = { { 1, 30, 40, 2, true } };
    const auto profile = buildDrillHatBarProfile (controls, 1, 0);

    EXPECT_TRUE (profile.present);
    EXPECT_FLOAT_EQ (profile.hitWeight, 1.62f);
    EXPECT_FLOAT_EQ (profile.slotVelocitySums[4] / profile.slotCounts[4], 96.0f);
    EXPECT_FLOAT_EQ (profile.slotVelocitySums[5] / profile.slotCounts[5], 84.0f);
    EXPECT_FLOAT_EQ (profile.emptyEighthShare, 7.0f / 8.0f);
    EXPECT_FLOAT_EQ (profile.burstWeight, 0.9f); // the reversed window and the other bar's add nothing
    EXPECT_FLOAT_EQ (profile.burstCoverage[7], 0.9f);
    EXPECT_FLOAT_EQ (profile.burstCoverage[8], 0.0f);
    EXPECT_FLOAT_EQ (profile.tripletCoverage[31], 0.55f);
    EXPECT_FLOAT_EQ (profile.tripletWeight, 0.55f);

    // The set starts at input (bar x 7 + seed) mod n; exact hits weigh 1 each.
    controls.hatReferenceSet = { true, 2, { test::hatReferenceInput ({ { 0 } }), test::hatReferenceInput ({ { 0, 1200, 1260 } }) } };
    EXPECT_FLOAT_EQ (buildDrillHatBarProfile (controls, 0, 1).hitWeight, 3.0f);
    EXPECT_FLOAT_EQ (buildDrillHatBarProfile (controls, 1, 1).hitWeight, 1.0f);
    EXPECT_FLOAT_EQ (buildDrillHatBarProfile (controls, 1, 1).slotWeights[0], 1.0f);
    EXPECT_FLOAT_EQ (buildDrillHatBarProfile (controls, 0, 1).slotWeights[11], 1.0f); // 1260 / 120 = 10.5 rounds up
}

TEST (DrillHatLane, AccentsRotateByRoleAndBar)
{
    DrillAccentTable table {};

    for (size_t i = 0; i < 8; ++i)
        table[i] = (float) i;

    struct Case
    {
        int eighth, bar, role;
        float value;
    };

    for (const auto& c : { Case { 2, 0, drillStatement, 2 }, Case { 2, 1, drillStatement, 1 }, Case { 2, 3, drillResponse, 3 }, Case { 6, 0, drillLift, 0 }, Case { 7, 0, drillRelease, 2 }, Case { 12, 0, drillStatement, 7 }, Case { -3, 1, 9, 7 } })
        EXPECT_EQ (drillAccentAt (table, c.eighth, c.bar, c.role), c.value) << c.eighth << " " << c.bar << " " << c.role;
}

TEST (DrillHatLane, TransitionStepsAndTheFinalOrder)
{
    const auto statement = barPlanOf (drillStatement); // snare on 8, not the last bar
    EXPECT_FALSE (isDrillHatTransitionStep (statement, 4));
    EXPECT_TRUE (isDrillHatTransitionStep (statement, 5));
    EXPECT_TRUE (isDrillHatTransitionStep (statement, 12));
    EXPECT_TRUE (isDrillHatTransitionStep (barPlanOf (drillLift), 0));

    // Equal step, offset and pitch: the higher role rank, then the louder note comes first.
    const auto a = roleNote (42, 3, 80, 0, drillRole::hatBackbone);
    const auto b = roleNote (42, 3, 99, 0, drillRole::hatTransition);
    const auto c = roleNote (42, 3, 70, -5, "other");
    EXPECT_TRUE (noteEventOrderLess (a, b));
    EXPECT_TRUE (noteEventOrderLess (c, a));
    EXPECT_TRUE (noteEventOrderLess (roleNote (42, 3, 99, 0, drillRole::hatBurst), roleNote (42, 3, 70, 0, drillRole::hatBurst)));
}
