/*
 * Checks how the Drill snare lane picks and places its notes. A bar's feel decides which ghost
 * modes can be drawn, mode and snare step give the candidate steps, and the lane generator writes
 * backbones to the snare track and layers or ghosts to the clap track. The first two tests call
 * the helpers directly, and the last two run the generator over whole plans. Ranges of seeds let
 * random results be checked as sets and bounds. Draws are counted as well, because an extra or
 * missing draw shifts what later notes get from the same seed.
 */
#include "DrillTestSupport.h"

#include <algorithm>
#include <map>
#include <set>

using namespace dsg;
using namespace dsg::drilltest;

namespace
{
    // Only the feel is replaced, so the snare steps stay those the role's own bar plan brings.
    DrillBarPlan barWithFeel (int role, int feel)
    {
        auto bar = barPlanOf (role);
        bar.microFeel = feel;
        return bar;
    }
} // namespace

TEST (DrillSnareLane, GhostModeDrawsOnlyWhenTheFeelAsks)
{
    struct Case
    {
        int role, feel;
        // Raw 32-bit outputs taken by one call: a mode decision costs two, and a bar without a
        // feel costs none.
        size_t draws;
        std::set<int> modes;
    };

    for (const auto& c : { Case { drillStatement, drillFeelNone, 0, { 0 } },
                           Case { drillStatement, drillFeelLight, 2, { 0, 1 } },
                           Case { drillLift, drillFeelPush, 2, { 0, 1, 2 } },
                           Case { drillResponse, drillFeelDrag, 2, { 0, 1, 3 } },
                           Case { drillRelease, drillFeelDrag, 2, { 0, 1, 3 } } })
    {
        // Comparing whole sets works both ways: a mode that no seed reaches fails, and so does a
        // mode the feel should not offer.
        std::set<int> seen;

        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            // A new source per seed limits drawCount to the draws of this one call.
            RecordingRandomSource rng (seed);
            seen.insert (drillSnareGhostMode (barWithFeel (c.role, c.feel), rng));
            ASSERT_EQ (rng.drawCount(), c.draws) << c.feel;
        }

        EXPECT_EQ (seen, c.modes) << c.role << " " << c.feel;
    }

    // The two outputs form one 53-bit uniform against the running shares 0.72 and 1.
    RecordingRandomSource rng (77);
    const auto mode = drillSnareGhostMode (barWithFeel (drillStatement, drillFeelLight), rng);
    const auto& out = rng.drawn();
    // The second output gives the top 32 bits (times 2^21) and the first gives the low 21 after
    // losing 11. That makes 32 + 21 = 53 bits, hence the division by 2^53. Swapping the outputs
    // would give a different mode for some seeds.
    const auto u = ((double) out[1] * 2097152.0 + (double) (out[0] >> 11)) / 9007199254740992.0;
    EXPECT_EQ (mode, u <= 0.72 ? drillGhostNothing : drillGhostClapLayer);
}

TEST (DrillSnareLane, GhostPositionsSitNextToTheSnareNearestFirst)
{
    struct Case
    {
        int role, mode, snare;
        // The order counts, as vectors compare element by element: a clap layer around 8 lists
        // distance 1 before distance 2, and early before late, giving 7, 9, 6, 10.
        std::vector<int> steps;
    };

    for (const auto& c : { Case { drillStatement, drillGhostPush, 8, { 7, 6 } },
                           Case { drillStatement, drillGhostDrag, 8, { 9, 10 } },
                           Case { drillStatement, drillGhostClapLayer, 8, { 7, 9, 6, 10 } },
                           Case { drillResponse, drillGhostPush, 12, { 11, 10 } },
                           Case { drillResponse, drillGhostDrag, 12, { 13, 14 } },
                           Case { drillStatement, drillGhostPush, 12, { 10 } },
                           Case { drillStatement, drillGhostDrag, 12, {} } })
        EXPECT_EQ (drillSnareGhostPositions (barPlanOf (c.role), c.mode, c.snare), c.steps) << c.role << " " << c.mode;
}

TEST (DrillSnareLane, BackboneLayersAndGhostsStayInTheirRanges)
{
    // The bars have snares on 8, on 12, on 12, and on 8 and 12; with 16 steps per bar that makes
    // 8, 28, 44, 56 and 60.
    const auto plan = planOf ({ barWithFeel (drillStatement, drillFeelPush), barWithFeel (drillResponse, drillFeelDrag), barWithFeel (drillLift, drillFeelLight), barWithFeel (drillRelease, drillFeelDrag) });
    std::set<juce::String> rolesSeen;

    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        LaneTrack snare, clap;
        snare.type = LaneType::Snare;
        clap.type = LaneType::ClapGhost;
        RandomSource rng (seed);
        generateDrillSnareLane (snare, &clap, plan, rng);

        EXPECT_EQ (stepsOf (snare.notes), (std::vector<int> { 8, 28, 44, 56, 60 }));

        for (const auto& n : snare.notes)
            EXPECT_TRUE (n.velocity >= 98 && n.velocity <= 118 && n.pitch == 38 && n.microOffset == 0 && n.semanticRole == drillRole::snareBackbone);

        std::map<int, std::set<juce::String>> barRoles;

        for (const auto& n : clap.notes)
        {
            rolesSeen.insert (n.semanticRole);
            barRoles[n.step / 16].insert (n.semanticRole);
            EXPECT_EQ (n.pitch, 39);

            if (n.semanticRole == drillRole::clapLayer)
            {
                EXPECT_TRUE (n.velocity >= 68 && n.velocity <= 90 && n.microOffset >= 6 && n.microOffset <= 14 && ! n.isGhost);
                EXPECT_TRUE (n.step == 8 || n.step == 28 || n.step == 44 || n.step == 56 || n.step == 60) << n.step;
            }
            else
            {
                EXPECT_EQ (n.semanticRole, drillRole::snareGhost);
                EXPECT_TRUE (n.velocity >= 42 && n.velocity <= 70 && n.isGhost);
                const auto bar = n.step / 16;
                const auto early = bar == 0; // the Push bar; the Drag bars are late

                // For a Push ghost before a snare on 8 the candidates are 7 and 6; only the
                // nearest, 7, is accepted here.
                if (early)
                    EXPECT_TRUE (n.microOffset >= -14 && n.microOffset <= -4 && n.step == 7) << n.step;
                else
                    EXPECT_TRUE (n.microOffset >= 8 && n.microOffset <= 20) << n.microOffset;

                EXPECT_NE (bar, 2); // a Light bar never ghosts
            }
        }

        // One ghost at most per bar, and never next to a clap layer.
        for (const auto& [bar, roles] : barRoles)
            EXPECT_EQ (roles.size(), 1u) << "bar " << bar;

        for (int bar = 0; bar < 4; ++bar)
        {
            // The role set folds duplicates, so two ghosts in one bar would still look like one
            // role; counting the notes catches them.
            const auto ghosts = std::count_if (clap.notes.begin(), clap.notes.end(), [bar] (const NoteEvent& n)
                                               { return n.step / 16 == bar && n.isGhost; });
            EXPECT_LE (ghosts, 1);
        }
    }

    // A seed that leaves the clap lane empty passes the note checks without testing anything, so
    // both roles must turn up somewhere in the 60 seeds.
    EXPECT_EQ (rolesSeen, (std::set<juce::String> { drillRole::clapLayer, drillRole::snareGhost }));
}

TEST (DrillSnareLane, WithoutAClapLaneTheGhostModeIsStillDrawn)
{
    // A Light first bar: both runs draw its mode; only the run with a clap lane draws layer values.
    const auto plan = planOf ({ barWithFeel (drillStatement, drillFeelLight), barWithFeel (drillRelease, drillFeelNone) });

    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        LaneTrack alone, withClap, clap;
        RecordingRandomSource a (seed), b (seed);
        generateDrillSnareLane (alone, nullptr, plan, a);
        generateDrillSnareLane (withClap, &clap, plan, b);

        EXPECT_EQ (stepsOf (alone.notes), (std::vector<int> { 8, 24, 28 }));
        EXPECT_EQ (alone.notes.front(), withClap.notes.front()); // the backbone draw follows the mode draw in both
        // The mode takes two outputs, and the second bar has no feel, so it adds none.
        EXPECT_EQ (a.drawCount(), 2u + 3u); // one mode, three backbones
        // Two more outputs go to each clap note; with no clap notes the two counts are equal.
        EXPECT_EQ (b.drawCount(), a.drawCount() + 2u * clap.notes.size());
    }
}
