/*
 * Runs the whole Rap engine over a grid of substyles, seeds, lengths and tempos, 168 projects in
 * all. Each project is generated, mutated and then given new kick and hi-hat variations, with a
 * check of all lanes after each stage. Two lanes are filled and locked before the first stage and
 * must come out of the last one unchanged.
 */
#include "RapTestSupport.h"
#include "engines/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

namespace
{
    void expectBackbeat (const PatternProject& project, int bars, const std::string& where)
    {
        // The shaped substyles (ids 0 to 3) always put their backbeat on 4 and 12.
        const auto& snare = requireTrack (project, LaneType::Snare).notes;
        // The comparison uses the record's id, not the substyle index. Ids 0 to 3 count as full
        // time whatever the half-time level says.
        const auto fullTime = rapHalfTimeLevel (project) == 0 || rapSubstyleProfile (project.settings.rapSubstyle).id <= 3;

        // Steps run on through the pattern, so in bar 1 the full-time backbeat is on 20 and 28 and
        // the half-time one on 24.
        for (int b = 0; b < bars; ++b)
        {
            if (fullTime)
            {
                EXPECT_TRUE (hasStep (snare, b * 16 + 4)) << where << " bar " << b;
                EXPECT_TRUE (hasStep (snare, b * 16 + 12)) << where << " bar " << b;
            }
            else
            {
                EXPECT_TRUE (hasStep (snare, b * 16 + 8)) << where << " bar " << b;
            }
        }
    }
} // namespace

TEST (RapSweep, EverySubstyleSeedAndLengthGivesASoundPatternAndLeavesLockedLanesAlone)
{
    RapEngine engine;

    for (int index = 0; index < 7; ++index)
    {
        for (int seed : { 1, 12345, 999999 })
        {
            for (int bars : { 1, 2, 4, 16 })
            {
                for (float bpm : { 90.0f, 150.0f })
                {
                    const auto where = nameOf (index) + " seed " + std::to_string (seed) + " bars " + std::to_string (bars) + " bpm " + std::to_string ((int) bpm);
                    auto project = makeRapProject (index, seed, bars);
                    project.settings.bpm = bpm;

                    auto& perc = requireTrack (project, LaneType::Perc);
                    perc.locked = true;
                    perc.notes = { makeNote (50, 3, 1, 60, 0, false), makeNote (50, 6, 1, 60, 0, false) };
                    perc.templateId = 77;
                    auto& sub = requireTrack (project, LaneType::Sub808);
                    sub.locked = true;
                    sub.enabled = true;
                    sub.sub808Notes = { toSub808Note (makeNote (40, 0, 2, 90, 0, false)) };
                    // An 808 track holds its notes in two lists. Deriving one from the other makes
                    // them agree from the start, so a later difference can only come from the
                    // engine.
                    sub.notes = toNoteEvents (sub.sub808Notes);
                    // These are copies, while perc and sub refer to the live tracks and would
                    // follow any change.
                    const auto lockedPerc = perc;
                    const auto lockedSub = sub;

                    engine.generate (project);
                    enginetest::expectSoundLanes (project, bars, where + " generate");
                    // The backbeat is checked right after generating only; the later stages are
                    // held to the general lane checks.
                    expectBackbeat (project, bars, where);

                    project.generationCounter = 1;
                    engine.mutate (project);
                    enginetest::expectSoundLanes (project, bars, where + " mutate");

                    project.generationCounter = 2;
                    engine.regenerateLaneVariation (project, LaneType::Kick);
                    engine.regenerateLaneVariation (project, LaneType::HiHat);
                    enginetest::expectSoundLanes (project, bars, where + " variation");

                    const auto& percAfter = requireTrack (project, LaneType::Perc);
                    EXPECT_EQ (percAfter.notes, lockedPerc.notes) << where;
                    EXPECT_EQ (percAfter.templateId, 77) << where;
                    // A locked lane must not be given a performance base either, so the lock
                    // covers the lane's labels as well as its notes.
                    EXPECT_FALSE (percAfter.hasPerformanceBase) << where;

                    const auto& subAfter = requireTrack (project, LaneType::Sub808);
                    EXPECT_EQ (subAfter.notes, lockedSub.notes) << where;
                    EXPECT_EQ (subAfter.sub808Notes, lockedSub.sub808Notes) << where;
                }
            }
        }
    }
}
