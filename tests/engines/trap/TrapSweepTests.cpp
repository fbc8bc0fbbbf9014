/*
 * Drives one TrapEngine through 6 substyles, 50 seeds and 4 lengths, 1200 projects in all. Each
 * project is generated, then mutated, then has two lanes varied, and every stage works on the
 * result of the one before. The helpers in the anonymous namespace inspect the project between
 * stages and add the where text to each failure, so a broken combination can be found. Note caps
 * are checked only after generate, and the 808 and hat effect rules after generate and after the
 * variations.
 */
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

    // Every lane may keep several hits of one step on different ticks, never two on one tick.
    void expectSoundLanes (const PatternProject& project, int bars, const std::string& where)
    {
        std::set<int> everyLane;

        for (const auto& lane : project.tracks)
            everyLane.insert (lane.type);

        enginetest::expectSoundLanes (project, bars, where, everyLane);
    }

    // The 808 line stays in its register, off the backbeat and in step with its edit list; the hat
    // effects stay under 72 hits a bar.
    void expectLowEndAndEffects (const PatternProject& project, int bars, const std::string& where)
    {
        const auto& sub = test::requireTrack (project, LaneType::Sub808);
        const auto& snare = test::requireTrack (project, LaneType::Snare);
        EXPECT_EQ (toNoteEvents (sub.sub808Notes), sub.notes) << where;

        const auto* clap = project.firstTrackOfType (LaneType::ClapGhost);

        // Steps outside the pattern count as occupied, so an 808 note on the first or last step
        // needs a hit only on its inner side to be excused. With one bar, step 15 has neighbour
        // 16, which is already true here, so only step 14 decides.
        auto backbeatAt = [&] (int step)
        { return step < 0 || step >= bars * 16 || hasNonGhostHitAtStep (&snare, clap, note (step, 36, 100)); };

        for (const auto& n : sub.notes)
        {
            EXPECT_TRUE (n.pitch >= 24 && n.pitch <= 60) << where << " 808 pitch " << n.pitch;

            // Only an 808 note boxed in by hits on both sides may stay on a snare hit.
            if (backbeatAt (n.step))
            {
                EXPECT_TRUE (backbeatAt (n.step - 1) && backbeatAt (n.step + 1)) << where << " 808 on the snare at " << n.step;
            }
        }

        std::vector<int> perBar ((size_t) bars, 0);

        // The clamp counts a note beyond the pattern in the nearest bar instead of indexing
        // outside perBar: with two bars, step 35 gives 35 / 16 = 2 and is counted in bar 1.
        for (const auto& n : test::requireTrack (project, LaneType::HatFX).notes)
            ++perBar[(size_t) std::clamp (n.step / 16, 0, bars - 1)];

        for (int count : perBar)
            EXPECT_LE (count, 72) << where;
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
                // The multiplier spreads the seeds apart. The largest product is 50 * 7919 =
                // 395950, below the modulus, so all fifty stay distinct.
                auto project = makeTrapProject (index, seed * 7919 % 999999, bars);
                // Every third seed runs at 150 bpm and the others between 91 and 140. The density
                // cycles from 0.0 to 1.0 in tenths, so both ends occur, for example at seeds 11
                // and 10.
                project.settings.bpm = seed % 3 == 0 ? 150.0f : 90.0f + (float) seed;
                project.settings.densityAmount = (float) (seed % 11) / 10.0f;

                auto& perc = requireTrack (project, LaneType::Perc);
                perc.locked = true;
                perc.notes = notesAt ({ 3, 6 }, 50, 60);
                perc.templateId = 77;
                // This has to be a copy taken before generate, because perc refers into the
                // project and would show any change the engine made.
                const auto lockedPerc = perc;

                engine.generate (project);
                expectSoundLanes (project, bars, where + " generate");
                expectCaps (project, bars, where);
                expectLowEndAndEffects (project, bars, where + " generate");
                EXPECT_FALSE (requireTrack (project, LaneType::Sub808).notes.empty()) << where;

                // Half-time or not, every bar holds its backbeat and its downbeat kick.
                const auto level = trapHalfTimeLevel (project);

                for (int b = 0; b < bars; ++b)
                {
                    const auto& snare = requireTrack (project, LaneType::Snare).notes;
                    // At level 0 the snare must sit on steps 4 and 12 of the bar, at any other
                    // level on step 8. For bar 1 that means 20 and 28, or 24.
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
                expectLowEndAndEffects (project, bars, where + " variation");

                // The lane is looked up again, so the check does not rely on the earlier reference
                // surviving the engine calls.
                const auto& percAfter = requireTrack (project, LaneType::Perc);
                EXPECT_EQ (percAfter.notes, lockedPerc.notes) << where;
                EXPECT_EQ (percAfter.templateId, 77) << where;
                EXPECT_FALSE (percAfter.hasPerformanceBase) << where;

                // A fatal assertion inside a helper leaves only that helper, so the sweep has to
                // stop itself here. Plain EXPECT failures let it go on to the next combination.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}
