#include "DrillTestSupport.h"

using namespace dsg;
using namespace dsg::drilltest;

namespace
{
    int tickOf (const NoteEvent& n) { return n.step * ticksPerStep + n.microOffset; }

    LaneTrack hatsAt (std::vector<NoteEvent> notes)
    {
        LaneTrack track;
        track.type = LaneType::HiHat;
        track.notes = std::move (notes);
        return track;
    }
} // namespace

TEST (DrillHatFxLane, AccentsEchoTheHatsAroundTheSnare)
{
    // A Response bar (snare on 12) that is not the last bar.
    auto plan = planOf ({ barPlanOf (drillResponse), barPlanOf (drillStatement) });
    plan.barPlans[0].hatDensity = drillHatDense; // room for two accents

    struct Case
    {
        NoteEvent hat;
        int expectedTick; // -1: no accent
        const char* role;
    };

    for (const auto& c : { Case { roleNote (42, 11, 80, 0, drillRole::hatSubdivision), 11 * 240 - 120, drillRole::hatFxTransition },
                           Case { roleNote (42, 12, 80, 30, drillRole::hatSubdivision), 12 * 240 + 30 + 120, drillRole::hatFxEdge },
                           Case { roleNote (42, 0, 80, 0, drillRole::hatSubdivision), 120, drillRole::hatFxTransition }, // the earlier one would leave the bar
                           Case { roleNote (42, 3, 80, 0, drillRole::hatBackbone), -1, nullptr }, // a plain backbone hat offers nothing
                           Case { roleNote (42, 13, 80, 0, drillRole::hatBackbone), 13 * 240 + 120, drillRole::hatFxEdge } })
    {
        LaneTrack fx;
        RecordingRandomSource rng (3);
        generateDrillHatFxLane (fx, hatsAt ({ c.hat }), plan, rng);

        // Bar 1 is the last bar: it gets its phrase edge whatever the hats do.
        ASSERT_FALSE (fx.notes.empty());
        EXPECT_EQ (fx.notes.back().semanticRole, drillRole::hatFxPhraseEdge);
        EXPECT_EQ (tickOf (fx.notes.back()), ticksPerBar + 3480);
        EXPECT_EQ (fx.notes.back().step, 16 + 14);
        EXPECT_EQ (fx.notes.back().microOffset, 120);

        const auto accents = fx.notes.size() - 1;
        EXPECT_EQ (rng.drawCount(), fx.notes.size()); // one velocity draw per accent

        if (c.expectedTick < 0)
        {
            EXPECT_EQ (accents, 0u);
            continue;
        }

        ASSERT_EQ (accents, 1u);
        EXPECT_EQ (tickOf (fx.notes.front()), c.expectedTick);
        EXPECT_EQ (fx.notes.front().semanticRole, c.role);
        EXPECT_TRUE (fx.notes.front().velocity >= 58 && fx.notes.front().velocity <= 88);
        EXPECT_EQ (fx.notes.front().pitch, 44);
    }
}

TEST (DrillHatFxLane, ADenseReleaseBarKeepsItsThreeEarliestAccents)
{
    auto plan = planOf ({ barPlanOf (drillRelease) });
    plan.barPlans[0].hatDensity = drillHatDense;
    EXPECT_EQ (drillHatFxCountForBar (plan.barPlans[0]), 3);

    std::vector<NoteEvent> hats;

    for (int step : { 1, 3, 5, 9, 13 })
        hats.push_back (roleNote (42, step, 80, 0, step == 13 ? drillRole::hatTriplet : drillRole::hatSubdivision));

    LaneTrack fx;
    RandomSource rng (8);
    generateDrillHatFxLane (fx, hatsAt (hats), plan, rng);

    // The phrase edge and the triplet's accent outrank the others, but only the earliest three stay.
    std::vector<int> ticks;

    for (const auto& n : fx.notes)
        ticks.push_back (tickOf (n));

    EXPECT_EQ (ticks, (std::vector<int> { 120, 600, 1080 }));
    EXPECT_EQ (fx.laneRole, "drill_hat_fx");
}
