#include "engines/dustgroove/DustgrooveEngine.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // A context that allows every companion lane.
    DustgrooveBarContext openContext (int role)
    {
        DustgrooveBarContext c;
        c.phraseRole = role;
        c.backbeat = true;
        c.openHatAllowed = c.rideAllowed = c.percAllowed = c.ghostKickAllowed = c.clapGhostAllowed = true;
        c.energy = 0.7f;
        c.hatDensity = 0.7f;
        c.percDensity = 0.7f;
        c.snarePush = 0.6f;
        c.openHatLift = 0.7f;
        return c;
    }

    NoteEvent noteAt (int step)
    {
        NoteEvent n;
        n.step = step;
        return n;
    }
} // namespace

TEST (DustgrooveLaneActivation, SparseBarsAreSilentWithoutDraws)
{
    auto project = makeDefaultPatternProject();
    auto context = openContext (phraseEnding);
    context.sparse = true;

    for (int index = 0; index < 6; ++index)
    {
        RecordingRandomSource rng (1);
        const auto a = buildDustgrooveBarActivation (project, dustgrooveSubstyleProfile (index), context, rng);
        EXPECT_EQ (rng.drawCount(), 0u);
        EXPECT_FALSE (a.openHat || a.ride || a.perc || a.ghostKick || a.clapGhost || a.cymbal);
    }
}

TEST (DustgrooveLaneActivation, SubstyleRulesHoldInEveryBar)
{
    auto project = makeDefaultPatternProject();
    project.settings.densityAmount = 0.9f;

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        RandomSource rng (seed);

        for (int role = 0; role < 4; ++role)
        {
            const auto context = openContext (role);
            const auto classic = buildDustgrooveBarActivation (project, dustgrooveSubstyleProfile (0), context, rng);
            EXPECT_FALSE (classic.ride);

            if (role == phraseStatement)
            {
                EXPECT_FALSE (classic.clapGhost || classic.perc || classic.cymbal);
            }

            if (role != phraseEnding)
            {
                EXPECT_FALSE (classic.cymbal);
            }

            for (int index : { 4, 5 }) // RussianUnderground, LofiRap: their contexts never allow a ride
            {
                auto own = context;
                own.rideAllowed = false;
                const auto a = buildDustgrooveBarActivation (project, dustgrooveSubstyleProfile (index), own, rng);
                EXPECT_FALSE (a.ride || a.cymbal);
            }

            const auto dusty = buildDustgrooveBarActivation (project, dustgrooveSubstyleProfile (1), context, rng);
            EXPECT_FALSE (dusty.cymbal);
        }
    }
}

TEST (DustgrooveLaneActivation, ChanceDrawsOnceAndStaysInsideItsBounds)
{
    RecordingRandomSource rng (3);
    int zeroHits = 0, fullHits = 0;
    constexpr int trials = 20000;

    for (int i = 0; i < trials; ++i)
    {
        zeroHits += activationChance (0.0f, rng) ? 1 : 0;
        fullHits += activationChance (1.5f, rng) ? 1 : 0;
    }

    EXPECT_EQ (rng.drawCount(), 2u * trials);
    EXPECT_NEAR ((float) zeroHits / trials, 0.02f, 0.006f);
    EXPECT_NEAR ((float) fullHits / trials, 0.98f, 0.006f);
}

TEST (DustgrooveLaneActivation, PlanHasOneRecordPerContext)
{
    auto project = makeDefaultPatternProject();
    std::vector<DustgrooveBarContext> contexts { openContext (0), openContext (1), openContext (3) };
    RandomSource rng (8);
    const auto plan = buildDustgrooveLaneActivation (project, dustgrooveSubstyleProfile (2), contexts, rng);
    EXPECT_EQ (plan.size(), 3u);
    EXPECT_EQ (activationForBar (plan, 2), &plan[2]);
    EXPECT_EQ (activationForBar (plan, 3), nullptr);
    EXPECT_EQ (activationForBar (plan, -1), nullptr);
}

TEST (DustgrooveLaneActivation, FilterRemovesNotesOfSwitchedOffBarsOnly)
{
    DustgrooveActivationPlan plan (2);
    plan[0].perc = false;
    plan[1].perc = true;

    LaneTrack lane;
    lane.type = LaneType::Perc;
    lane.notes = { noteAt (-20), noteAt (-5), noteAt (3), noteAt (17), noteAt (40), noteAt (12) };

    filterLaneByActivation (lane, plan, activatesPerc);

    // -5 truncates to bar 0 and goes; -20 (bar -1) and 40 (past the plan) stay; order is kept.
    std::vector<int> steps;

    for (const auto& n : lane.notes)
        steps.push_back (n.step);

    EXPECT_EQ (steps, (std::vector<int> { -20, 17, 40 }));

    filterLaneByActivation (lane, plan, [] (const DustgrooveLaneActivation&)
                            { return false; });
    EXPECT_EQ (lane.notes.size(), 2u);
}
