#include "TrapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

namespace
{
    void expectCaps (const PatternProject& project, int bars, const std::string& where)
    {
        for (const auto& lane : project.tracks)
            EXPECT_LE ((int) lane.notes.size(), trapLaneNoteCap (lane.type, bars)) << where << " lane " << lane.type;
    }

    // Hats and hat effects keep several hits of one step on different ticks.
    void expectSoundLanes (const PatternProject& project, int bars, const std::string& where)
    {
        enginetest::expectSoundLanes (project, bars, where, { LaneType::HiHat, LaneType::HatFX });
    }
} // namespace

TEST (TrapSweep, EverySubstyleSeedAndLengthGivesASoundPatternAndLeavesLockedLanesAlone)
{
    TrapEngine engine;

    for (int index = 0; index < 6; ++index)
    {
        for (int seed = 1; seed <= 50; ++seed)
        {
            for (int bars : { 1, 2, 4, 16 })
            {
                const auto where = nameOf (index) + " seed " + std::to_string (seed) + " bars " + std::to_string (bars);
                auto project = makeTrapProject (index, seed * 7919 % 999999, bars);
                project.settings.bpm = seed % 3 == 0 ? 150.0f : 90.0f + (float) seed;
                project.settings.densityAmount = (float) (seed % 11) / 10.0f;

                auto& perc = requireTrack (project, LaneType::Perc);
                perc.locked = true;
                perc.notes = notesAt ({ 3, 6 }, 50, 60);
                perc.templateId = 77;
                const auto lockedPerc = perc;

                engine.generate (project);
                expectSoundLanes (project, bars, where + " generate");
                expectCaps (project, bars, where);

                // Half-time or not, every bar holds its backbeat and its downbeat kick.
                const auto level = trapHalfTimeLevel (project);

                for (int b = 0; b < bars; ++b)
                {
                    const auto& snare = requireTrack (project, LaneType::Snare).notes;
                    EXPECT_TRUE (level == 0 ? hasStep (snare, b * 16 + 4) && hasStep (snare, b * 16 + 12) : hasStep (snare, b * 16 + 8)) << where << " bar " << b;
                    EXPECT_TRUE (hasStep (requireTrack (project, LaneType::Kick).notes, b * 16)) << where << " bar " << b;
                }

                project.generationCounter = 1;
                engine.mutate (project);
                expectSoundLanes (project, bars, where + " mutate");

                project.generationCounter = 2;
                engine.regenerateLaneVariation (project, LaneType::Kick);
                engine.regenerateLaneVariation (project, LaneType::HiHat);
                expectSoundLanes (project, bars, where + " variation");

                const auto& percAfter = requireTrack (project, LaneType::Perc);
                EXPECT_EQ (percAfter.notes, lockedPerc.notes) << where;
                EXPECT_EQ (percAfter.templateId, 77) << where;
                EXPECT_FALSE (percAfter.hasPerformanceBase) << where;

                if (HasFatalFailure())
                    return;
            }
        }
    }
}
