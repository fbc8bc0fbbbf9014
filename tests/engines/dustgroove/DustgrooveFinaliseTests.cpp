#include "DustgrooveFinishTestSupport.h"

#include <algorithm>
#include <numeric>

using namespace dsg;
using namespace dsg::finishtest;

namespace
{
    DustgrooveBarContext barContext (int bar, bool backbeat = false, float energy = 0.3f, bool sparse = false)
    {
        DustgrooveBarContext c;
        c.bar = bar;
        c.backbeat = backbeat;
        c.energy = energy;
        c.sparse = sparse;
        return c;
    }

    DustgrooveLaneActivation everyLaneOn()
    {
        DustgrooveLaneActivation a;
        a.openHat = a.ride = a.perc = a.ghostKick = a.clapGhost = a.cymbal = true;
        return a;
    }

    void finalise (PatternProject& project,
                   const DustgrooveLaneTypes& touched,
                   const std::vector<DustgrooveBarContext>& contexts = {},
                   const DustgrooveActivationPlan& activation = {})
    {
        DustgrooveEngine().finaliseLanes (project, contexts, activation, touched);
    }
} // namespace

TEST (DustgrooveFinalise, CleaningKeepsTheLoudestNoteOfAStep)
{
    auto project = finishProject (classicIndex, 1);
    laneIn (project, LaneType::Kick).notes = { hit (8, 90), hit (8, 100) };

    finalise (project, { LaneType::Kick });

    EXPECT_EQ (laneIn (project, LaneType::Kick).notes, (std::vector<NoteEvent> { hit (8, 100) }));
}

TEST (DustgrooveFinalise, LaneWideCapsKeepTheEarliestNotes)
{
    // Dusty, 2 bars, 32 hats: the first 24 stay (a disabled lane is cleaned but not filled).
    auto dusty = finishProject (dustyIndex, 2);
    auto& hats = laneIn (dusty, LaneType::HiHat);
    hats.enabled = false;

    for (int step = 0; step < 32; ++step)
        hats.notes.push_back (hit (step, 70, 42));

    finalise (dusty, { LaneType::HiHat });

    std::vector<int> first24 (24);
    std::iota (first24.begin(), first24.end(), 0);
    EXPECT_EQ (stepsOf (hats.notes), first24);

    // LofiRap, 2 bars: the open hat keeps its first two notes (bar 0), which the shaper then drops
    // for lying outside the last bar; ride and cymbal may hold nothing.
    auto lofiRap = finishProject (lofiRapIndex, 2);
    laneIn (lofiRap, LaneType::OpenHat).notes = { hit (14, 80, 46), hit (15, 80, 46), hit (30, 80, 46), hit (31, 80, 46) };
    laneIn (lofiRap, LaneType::Ride).notes = { hit (2, 80, 51) };
    laneIn (lofiRap, LaneType::Cymbal).notes = { hit (15, 80, 49) };

    finalise (lofiRap, { LaneType::OpenHat, LaneType::Ride, LaneType::Cymbal });

    EXPECT_TRUE (laneIn (lofiRap, LaneType::OpenHat).notes.empty());
    EXPECT_TRUE (laneIn (lofiRap, LaneType::Ride).notes.empty());
    EXPECT_TRUE (laneIn (lofiRap, LaneType::Cymbal).notes.empty());
}

TEST (DustgrooveFinalise, ClassicCompanionsKeepOneNoteInFourBars)
{
    auto project = finishProject (classicIndex, 4);

    for (const auto type : { LaneType::ClapGhost, LaneType::GhostKick })
        for (const auto step : { 3, 11, 19, 27, 43, 59 })
            laneIn (project, type).notes.push_back (hit (step, 40, 39, true));

    finalise (project, allLaneTypes());

    EXPECT_EQ (laneIn (project, LaneType::ClapGhost).notes.size(), 1u);
    EXPECT_EQ (laneIn (project, LaneType::GhostKick).notes.size(), 1u);
}

TEST (DustgrooveFinalise, SparseBarsSilenceTouchedCompanions)
{
    auto project = finishProject (dustyIndex, 2);
    auto ending = barContext (1);
    ending.phraseRole = phraseEnding; // room for one cymbal
    const std::vector<DustgrooveBarContext> contexts { barContext (0, false, 0.3f, true), ending };

    // The open hat sits off the clap's steps, which it would yield to.
    const auto lastStepOf = [] (int type)
    { return type == LaneType::OpenHat ? 21 : 22; };

    for (const auto type : { LaneType::OpenHat, LaneType::ClapGhost, LaneType::GhostKick, LaneType::Ride, LaneType::Cymbal, LaneType::Perc })
        laneIn (project, type).notes = { hit (6, 40, 40), hit (lastStepOf (type), 40, 40) };

    // A second, locked Perc lane shares the touched type: it is not cleaned.
    auto lockedPerc = laneOf (LaneType::Perc, { hit (6, 40, 50), hit (7, 40, 50) });
    lockedPerc.locked = true;
    project.tracks.push_back (lockedPerc);

    finalise (project, allLaneTypes(), contexts);

    for (const auto type : { LaneType::OpenHat, LaneType::ClapGhost, LaneType::GhostKick, LaneType::Ride, LaneType::Cymbal, LaneType::Perc })
        EXPECT_EQ (stepsOf (laneIn (project, type).notes), (std::vector<int> { lastStepOf (type) })) << type;

    EXPECT_EQ (project.tracks.back().notes, lockedPerc.notes);
}

TEST (DustgrooveFinalise, ActivationAndCollisionsSkipLockedLanes)
{
    for (const auto locked : { false, true })
    {
        auto project = finishProject (classicIndex, 2);
        auto& openHat = laneIn (project, LaneType::OpenHat);
        auto& kick = laneIn (project, LaneType::Kick);
        openHat.locked = kick.locked = locked;
        openHat.notes = { hit (2, 80, 46), hit (20, 80, 46), hit (22, 80, 46) };
        kick.notes = { hit (0), hit (11), hit (16), hit (22) };
        laneIn (project, LaneType::Snare).notes = { hit (11, 40, 38, true), hit (22, 100, 38) };

        DustgrooveLaneActivation barOff;
        finalise (project, {}, {}, { barOff, everyLaneOn() });

        // Unlocked: bar 0 has no open hat, 22 yields to the snare, and kicks yield to the plain snare
        // only. A locked lane keeps every note, so new snares cannot wear it away.
        const auto expectedOpenHats = locked ? std::vector<int> { 2, 20, 22 } : std::vector<int> { 20 };
        const auto expectedKicks = locked ? std::vector<int> { 0, 11, 16, 22 } : std::vector<int> { 0, 11, 16 };
        EXPECT_EQ (stepsOf (openHat.notes), expectedOpenHats);
        EXPECT_EQ (stepsOf (kick.notes), expectedKicks);
    }
}

TEST (DustgrooveFinalise, HatMinimumAddsOneBarStartPerBarWithoutDoubling)
{
    // Dusty, 2 bars, an empty untouched hat lane: hats on steps 0 and 16 at hat.min + 6, no more.
    auto dusty = finishProject (dustyIndex, 2);
    finalise (dusty, {});
    EXPECT_EQ (laneIn (dusty, LaneType::HiHat).notes, (std::vector<NoteEvent> { hit (0, 56, 42), hit (16, 56, 42) }));

    // A locked LofiRap hat lane that already starts bar 0 with a hat gets only bar 1's; finalising
    // again changes nothing.
    auto lofiRap = finishProject (lofiRapIndex, 2);
    auto& hats = laneIn (lofiRap, LaneType::HiHat);
    hats.locked = true;
    hats.notes = { hit (0, 70, 42) };

    finalise (lofiRap, {});
    const auto once = hats.notes;
    finalise (lofiRap, {});

    EXPECT_EQ (stepsOf (once), (std::vector<int> { 0, 16 }));
    EXPECT_EQ (hats.notes, once);
}

TEST (DustgrooveFinalise, BackbeatAndBarStartRepairsHoldWhenRepeated)
{
    auto project = finishProject (dustyIndex, 2);
    auto& snare = laneIn (project, LaneType::Snare);
    auto& kick = laneIn (project, LaneType::Kick);
    snare.locked = true;
    const std::vector<DustgrooveBarContext> contexts { barContext (0, true, 0.5f), barContext (1, false, 0.49f) };

    finalise (project, {}, contexts);
    const auto snareOnce = snare.notes;
    const auto kickOnce = kick.notes;
    finalise (project, {}, contexts);

    // Dusty snares start at 84, kicks at 82. Energy 0.5 is strong enough for a bar-start kick.
    EXPECT_EQ (snareOnce, (std::vector<NoteEvent> { hit (4, 88, 38), hit (12, 92, 38) }));
    EXPECT_EQ (kickOnce, (std::vector<NoteEvent> { hit (0, 88, 36) }));
    EXPECT_EQ (snare.notes, snareOnce);
    EXPECT_EQ (kick.notes, kickOnce);
}

TEST (DustgrooveFinalise, ClassicStepsReachLockedAndDisabledLanes)
{
    auto project = finishProject (classicIndex, 1);
    auto& hats = laneIn (project, LaneType::HiHat);
    auto& kick = laneIn (project, LaneType::Kick);
    hats.locked = true;
    hats.enabled = false;
    kick.locked = true;
    kick.notes = { hit (0), hit (3), hit (4), hit (6), hit (7), hit (10), hit (12), hit (14) };

    finalise (project, {});

    EXPECT_EQ (stepsOf (hats.notes), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 }));
    // Backbeat kicks go; the five best of the rest stay in the (last) bar: 3 outranks 6 on its step.
    EXPECT_EQ (stepsOf (kick.notes), (std::vector<int> { 0, 3, 7, 10, 14 }));
}
