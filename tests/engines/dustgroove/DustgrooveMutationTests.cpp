#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include "DustgrooveTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    PatternProject generated (int substyleIndex, int bars, int seed)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.seed = seed;

        for (auto& track : project.tracks)
            track.enabled = true;

        DustgrooveEngine().generate (project);
        return project;
    }

    LaneTrack& laneOf (PatternProject& project, int type) { return *findLaneTrack (project, type); }
} // namespace

TEST (DustgrooveMutation, EveryOldNoteDrawsEvenWhenSureToStay)
{
    // HiHat: quarters stay for sure but still draw; other old notes stay when u <= clamp (0.58 a).
    // New quarters join without a draw unless their step is taken; other new notes draw.
    std::vector<NoteEvent> oldNotes, newNotes;

    for (int step = 0; step < 16; ++step)
        oldNotes.push_back (makeLaneNote (42, step, 80 + step, 0, false));

    for (int step = 0; step < 32; step += 2)
        newNotes.push_back (makeLaneNote (42, step, 60, 3, false));

    for (std::uint32_t seed : { 1u, 2u, 3u, 99u })
    {
        const auto keepFactor = 1.2f;
        RecordingRandomSource rng (seed), twin (seed);
        const auto merged = mergeLaneVariation (LaneType::HiHat, oldNotes, newNotes, keepFactor, rng);

        std::vector<NoteEvent> expected;

        for (const auto& n : oldNotes)
            if (twin.nextFloat() <= (n.step % 4 == 0 ? 1.0f : std::min (std::max (0.58f * keepFactor, 0.2f), 0.95f)))
                expected.push_back (n);

        for (const auto& n : newNotes)
        {
            if (n.step % 4 == 0)
            {
                if (! laneHasStep (expected, n.step))
                    expected.push_back (n);
            }
            else if (twin.nextFloat() <= std::min (std::max (0.58f * keepFactor, 0.12f), 0.95f))
            {
                expected.push_back (n);
            }
        }

        sortAndDedupeLaneNotes (expected);
        EXPECT_EQ (merged, expected) << seed;
        EXPECT_EQ (rng.drawn(), twin.drawn()) << seed;
        EXPECT_EQ (rng.drawCount(), 16u + 8u) << seed; // 16 old notes, 8 new notes off the quarters
    }
}

TEST (DustgrooveMutation, MutateRepeatsFromTheSameStateAndLeavesLockedLanesAlone)
{
    DustgrooveEngine engine;
    int mutatedLanes = 0;

    for (int substyle = 0; substyle < 6; ++substyle)
    {
        auto project = generated (substyle, 4, 321 + substyle);
        auto& locked = laneOf (project, LaneType::HiHat);
        locked.locked = true;
        const auto lockedBefore = locked;
        const auto start = project;

        auto again = project;
        engine.mutate (project);
        engine.mutate (again);

        for (size_t i = 0; i < project.tracks.size(); ++i)
            EXPECT_EQ (project.tracks[i].notes, again.tracks[i].notes) << substyle << " track " << i;

        EXPECT_EQ (laneOf (project, LaneType::HiHat).notes, lockedBefore.notes);
        EXPECT_EQ (laneOf (project, LaneType::HiHat).variationId, lockedBefore.variationId);

        // Each mutated lane that held notes counts once, the operation once more; a lane that was
        // empty is regenerated instead (stamped, its counter untouched).
        int mutated = 0;

        for (size_t i = 0; i < project.tracks.size(); ++i)
        {
            const auto& before = start.tracks[i];
            const auto& after = project.tracks[i];

            if (after.variationId == before.variationId + 1)
            {
                EXPECT_FALSE (before.notes.empty());
                EXPECT_FLOAT_EQ (after.mutationDepth, std::min (before.mutationDepth + 0.12f, 1.0f));
                ++mutated;
            }
            else
            {
                EXPECT_EQ (after.variationId, before.variationId);
            }
        }

        mutatedLanes += mutated;
        EXPECT_EQ (project.mutationCounter, start.mutationCounter + mutated + 1) << substyle;
        EXPECT_EQ (project.phraseLengthBars, 4);
    }

    EXPECT_GT (mutatedLanes, 0);
}
