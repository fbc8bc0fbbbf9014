#pragma once

#include "TrackLookup.h"
#include "engines/drill/DrillEngine.h"
#include "engines/dustgroove/DustgrooveTestSupport.h" // readable notes in failures
#include "generation/SubstyleCatalogue.h"

#include <gtest/gtest.h>

namespace dsg::drilltest
{
    // A default project set to Drill with the seed and length.
    inline PatternProject makeDrillProject (int seed = 1, int bars = 4)
    {
        auto project = makeDefaultPatternProject();
        project.settings.genre = genreDrill;
        project.settings.seed = seed;
        project.settings.bars = bars;
        return project;
    }

    inline const DrillLaneSet& allDrillLanes()
    {
        static const DrillLaneSet lanes { LaneType::HiHat, LaneType::HatFX, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::Sub808 };
        return lanes;
    }

    // The bar of that role (0..3) of the neutral four-bar plan (Statement, Response, Lift, Release).
    inline DrillBarPlan barPlanOf (int role)
    {
        return buildDrillPhrasePlan (makeDrillProject (1, 4)).barPlans[(size_t) std::clamp (role, 0, 3)];
    }

    // A plan holding the given bars, renumbered in order.
    inline DrillPhrasePlan planOf (std::vector<DrillBarPlan> bars)
    {
        DrillPhrasePlan plan;
        plan.bars = (int) bars.size();

        for (size_t i = 0; i < bars.size(); ++i)
        {
            bars[i].barIndex = (int) i;
            bars[i].isFirstBar = i == 0;
            bars[i].isLastBar = i + 1 == bars.size();
        }

        plan.barPlans = std::move (bars);
        return plan;
    }

    inline NoteEvent roleNote (int pitch, int step, int velocity, int microOffset, const char* role)
    {
        return drillNote (pitch, step, velocity, microOffset, role);
    }

    inline Sub808NoteEvent subNote (int pitch, int step, int length, int velocity, const char* role)
    {
        Sub808NoteEvent n;
        n.pitch = pitch;
        n.step = step;
        n.length = length;
        n.velocity = velocity;
        n.semanticRole = role;
        return n;
    }

    // The uniform integer in [a, b] that the random kit derives from a run of raw outputs, starting at
    // `index`; advances the index past the outputs it used.
    inline int intFromOutputs (const std::vector<std::uint32_t>& outputs, size_t& index, int a, int b)
    {
        const auto n = (std::uint64_t) (b - a + 1);
        auto m = (std::uint64_t) outputs.at (index++) * n;

        if ((std::uint32_t) m < n)
        {
            const auto threshold = (std::uint32_t) ((0x100000000ull - n) % n);

            while ((std::uint32_t) m < threshold)
                m = (std::uint64_t) outputs.at (index++) * n;
        }

        return a + (int) (m >> 32);
    }

    inline float floatFromOutput (std::uint32_t x) { return (float) (x >> 8) * (1.0f / 16777216.0f); }
} // namespace dsg::drilltest
