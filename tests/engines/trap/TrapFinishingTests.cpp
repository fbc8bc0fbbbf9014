/*
 * Checks the later passes of the Trap engine on small hand-made patterns: finishing, humanising,
 * sample evidence and support lanes. A typical test empties a project, writes a few notes into the
 * lanes it needs, runs one pass for a chosen set of lane types and compares the notes left behind.
 * The passes write into the project in place, and lanes outside the chosen set can still serve as
 * input, such as the snare that an 808 avoids. Random results are checked by replaying a seed draw
 * by draw or by rules that hold for twenty seeds.
 */
#include "TrapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

namespace
{
    const TrapLaneTypes allLanes { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // A project whose lanes are all enabled and empty.
    PatternProject emptyProject (int substyle, int bars)
    {
        auto project = makeTrapProject (substyle, 1, bars);

        for (auto& track : project.tracks)
        {
            track.notes.clear();
            track.enabled = true;
        }

        return project;
    }

    // Finishes the 808 lane alone, with the snare and clap notes present only as obstacles. The
    // result is a copy, because the project ends with this call.
    std::vector<NoteEvent> finalised808 (std::vector<NoteEvent> sub, std::vector<NoteEvent> snare, std::vector<NoteEvent> clap, int bars)
    {
        auto project = emptyProject (0, bars);
        requireTrack (project, LaneType::Sub808).notes = std::move (sub);
        requireTrack (project, LaneType::Snare).notes = std::move (snare);
        requireTrack (project, LaneType::ClapGhost).notes = std::move (clap);
        TrapEngine().finaliseLanes (project, { LaneType::Sub808 });
        return requireTrack (project, LaneType::Sub808).notes;
    }
} // namespace

TEST (TrapFinish, LanesAreCappedByType)
{
    struct Case
    {
        int type, bars, cap;
    };

    // Notes 190 to 199 land past the end: in one bar, note 190 gives 190 * 16 / 190 = 16, one
    // beyond the last step 15. The rest still exceed each cap. They are pushed from high to low,
    // so the ascending order checked below has to come from the engine.
    for (const auto& c : { Case { LaneType::HiHat, 2, 112 }, Case { LaneType::HatFX, 1, 88 }, Case { LaneType::OpenHat, 4, 16 }, Case { LaneType::Perc, 2, 20 }, Case { LaneType::GhostKick, 1, 10 } })
    {
        auto project = emptyProject (0, c.bars);
        auto& lane = requireTrack (project, c.type);

        // 200 notes over the pattern, ten ticks a step, unsorted; a few beyond its end.
        for (int i = 199; i >= 0; --i)
            lane.notes.push_back (note (i * c.bars * 16 / 190, 50, 90, "", i % 10 * 11 - 50));

        TrapEngine().finaliseLanes (project, { c.type });
        const auto& after = requireTrack (project, c.type).notes;
        EXPECT_EQ ((int) after.size(), c.cap) << laneKindName (c.type);
        EXPECT_EQ (after.front().step, 0);
        EXPECT_LT (after.back().step, c.bars * 16);

        for (size_t i = 1; i < after.size(); ++i)
            EXPECT_LE (after[i - 1].step, after[i].step);
    }
}

TEST (TrapFinish, TwoNotesOfOneStepAtDifferentTicksBothStay)
{
    for (int type : { LaneType::OpenHat, LaneType::Kick, LaneType::Perc, LaneType::Sub808 })
    {
        auto project = emptyProject (0, 1);
        // The first and third notes share step and offset and count as duplicates, while the one
        // at -9 survives on the same step. Within a step the order goes by offset, so -9 comes
        // before 14.
        requireTrack (project, type).notes = { note (6, 46, 90, "", 14), note (6, 46, 100, "", -9), note (6, 46, 80, "", 14) };
        TrapEngine().finaliseLanes (project, { type });

        const auto& notes = requireTrack (project, type).notes;
        // Only a lower bound, because the 808 lane can gain an ending note after step 6; the count
        // below therefore looks at step 6 alone.
        ASSERT_GE (notes.size(), 2u) << laneKindName (type);
        EXPECT_EQ (notes[0], note (6, 46, 100, "", -9)) << laneKindName (type);
        EXPECT_EQ (notes[1], note (6, 46, 90, "", 14)) << laneKindName (type); // the louder of the two at +14
        EXPECT_EQ (std::count_if (notes.begin(), notes.end(), [] (const NoteEvent& n)
                                  { return n.step == 6; }),
                   2)
            << laneKindName (type);
    }
}

TEST (TrapFinish, KicksLeaveTheBackbeatUnlessTheSnareIsAGhost)
{
    auto project = emptyProject (0, 1);
    requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 4, 10, 12 }, 36);
    // The ghost on 4 leaves its kick alone. The full snare on 12 and the clap on 10 each remove
    // one, so the clap lane blocks kicks as the snare does.
    requireTrack (project, LaneType::Snare).notes = { note (4, 38, 40, "", 0, true), note (12, 38, 110) };
    requireTrack (project, LaneType::ClapGhost).notes = { note (10, 39, 100) };

    TrapEngine().finaliseLanes (project, { LaneType::Kick });
    EXPECT_EQ (stepsOf (requireTrack (project, LaneType::Kick).notes), (std::vector<int> { 0, 4 }));
}

TEST (TrapFinish, The808MovesOffSnareAndClapHits)
{
    struct Case
    {
        std::vector<int> snares, claps;
        int expectedStep, expectedVelocity;
    };

    // A note on 12: one step earlier when free, else one later, else 12 softer where it is.
    for (const auto& c : { Case { { 12 }, {}, 11, 100 },
                           Case { { 11 }, { 12 }, 13, 100 },
                           Case { { 11, 13 }, { 12 }, 12, 88 } })
    {
        std::vector<NoteEvent> snare, clap;

        for (int s : c.snares)
            snare.push_back (note (s, 38));

        for (int s : c.claps)
            clap.push_back (note (s, 39));

        // In the third case 11 and 13 both hold snares, so the note stays on 12 and drops from 100
        // to 88. The second case shows that snare and clap block alike.
        const auto sub = finalised808 ({ note (12, 40, 100) }, snare, clap, 1);
        ASSERT_FALSE (sub.empty());
        EXPECT_EQ (sub[0].step, c.expectedStep);
        EXPECT_EQ (sub[0].velocity, c.expectedVelocity);
    }

    // The first step moves up; the last step moves down; ghost hits do not count.
    EXPECT_EQ (finalised808 ({ note (0, 40) }, { note (0, 38) }, {}, 1)[0].step, 1);
    EXPECT_EQ (finalised808 ({ note (15, 40) }, { note (15, 38), note (14, 38) }, {}, 1)[0].velocity, 88);
    EXPECT_EQ (finalised808 ({ note (4, 40) }, { note (4, 38, 30, "", 0, true) }, {}, 1)[0].step, 4);
}

TEST (TrapFinish, The808KeepsThreeNotesABarAndThreePitchChangesPerTwoBars)
{
    // Bar 0: five notes; the loudest three stay, a late note counting 6 more.
    const auto bar = finalised808 ({ note (0, 40, 100), note (3, 40, 90), note (6, 40, 110), note (9, 40, 70), note (13, 40, 95) }, {}, {}, 1);
    // The scores are 100, 90, 110, 70 and 95 + 6 = 101, so steps 3 and 9 go. The choice is by
    // score, but the survivors stay in step order.
    EXPECT_EQ (stepsOf (bar), (std::vector<int> { 0, 6, 13 }));

    // Two bars: pitches 40 43 40 43 40 43 -> after three changes the pitch holds. No ending note is
    // added, the line reaches step 28.
    const auto pitches = finalised808 ({ note (0, 40), note (4, 43), note (8, 40), note (16, 43), note (20, 40), note (28, 43) }, {}, {}, 2);
    // The third change is the 43 on step 16. The 40 on step 20 would be a fourth, so it becomes
    // 43, and the note on 28 has that pitch already. With three notes in each bar, the note limit
    // removes nothing.
    std::vector<int> got;

    for (const auto& n : pitches)
        got.push_back (n.pitch);

    EXPECT_EQ (got, (std::vector<int> { 40, 43, 40, 43, 43, 43 }));
}

TEST (TrapFinish, AnEarlyEnding808LineGetsANoteIntoTheLoopPoint)
{
    // The line stops at 20 of 32 steps, so a note is added at 30 with length 2, ending exactly on
    // the loop point. Its pitch 60 and velocity 120 copy neither existing note: those have pitches
    // 40 and 70 and velocities 70 and 125.
    const auto sub = finalised808 ({ note (3, 40, 70), note (20, 70, 125) }, {}, {}, 2);
    ASSERT_EQ (sub.size(), 3u);
    EXPECT_EQ (sub[2].step, 30);
    EXPECT_EQ (sub[2].length, 2);
    EXPECT_EQ (sub[2].pitch, 60);
    EXPECT_EQ (sub[2].velocity, 120);

    EXPECT_EQ (finalised808 ({ note (28, 40) }, {}, {}, 2).size(), 1u);
    EXPECT_TRUE (finalised808 ({}, {}, {}, 2).empty());
}

TEST (TrapFinish, HatEffectsStepAsideForHeavyKickAnd808Hits)
{
    auto project = emptyProject (0, 1);
    requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 8, 14 }, 36);
    requireTrack (project, LaneType::Sub808).notes = { note (0, 36), note (8, 36), note (14, 36, 100, "", 0, true) };
    // The hits exactly on 0 and 8 meet a kick and a full 808 and go. The softer hit on step 0
    // comes 60 ticks late and stays; at 14 the 808 is a ghost, and step 3 has neither. Step 3 is
    // listed last, so the expected order needs a sort.
    requireTrack (project, LaneType::HatFX).notes = { note (0, 44, 90), note (0, 44, 80, "", 60), note (8, 44, 86), note (14, 44, 120), note (3, 44, 120) };

    TrapEngine().finaliseLanes (project, { LaneType::HatFX });
    const auto& fx = requireTrack (project, LaneType::HatFX).notes;
    EXPECT_EQ (fx, (std::vector<NoteEvent> { note (0, 44, 80, "", 60), note (3, 44, 120), note (14, 44, 120) }));
}

// Backbone notes (kick and 808 downbeats, snare and clap backbeat) keep their timing and draw no jitter;
// hats are swung on odd steps, snares are not.
TEST (TrapFinish, HumanisingSkipsTheBackboneAndSwingsHats)
{
    auto project = emptyProject (0, 1);
    project.settings.swingPercent = 62.0f;
    requireTrack (project, LaneType::Snare).notes = notesAt ({ 4, 7, 12 }, 38);
    requireTrack (project, LaneType::HiHat).notes = notesAt ({ 2, 3 }, 42);

    RecordingRandomSource rng (5);
    TrapEngine().humaniseLanes (project, trapSubstyleProfile (0), rng, { LaneType::Snare, LaneType::HiHat });

    // Lane order: HiHat first. Hat 2: the velocity test; hat 3: jitter, velocity test. Then the snares.
    RandomSource replay (5);
    std::vector<size_t> jitterDraws;
    size_t draws = 0;
    // A note costs one draw here, and a second when the first falls below 0.88. The replay must
    // branch in the same way, since one draw too many or too few would shift the later values.
    auto velocityTest = [&]
    {
        ++draws;

        if (replay.nextFloat() < 0.88f)
        {
            replay.nextInt (-6, 6);
            ++draws;
        }
    };

    velocityTest();
    const auto hatJitter = replay.nextInt (-3, 4);
    ++draws;
    velocityTest();
    velocityTest();
    const auto spread = (int) std::trunc (6.0f * trapCatalogueLaneProfile (project, LaneType::Snare).humanize);
    const auto snareJitter = replay.nextInt (-std::max (1, spread), std::max (2, 1 + spread));
    ++draws;
    velocityTest();
    velocityTest();
    // Equal counts show that the backbone notes took no jitter draw, which their zero offsets
    // alone would not prove.
    EXPECT_EQ (rng.drawCount(), draws);

    const auto hatTiming = trapCatalogueLaneProfile (project, LaneType::HiHat).timing;
    const auto snareTiming = trapCatalogueLaneProfile (project, LaneType::Snare).timing;
    const auto& hats = requireTrack (project, LaneType::HiHat).notes;
    const auto& snares = requireTrack (project, LaneType::Snare).notes;
    EXPECT_EQ (hats[0].microOffset, 0);
    // At 62 percent swing the odd step 3 gets 18 ticks before the jitter, while the snare on the
    // odd step 7 has no such term. The lane's timing factor scales the sum, and truncation goes
    // toward zero.
    EXPECT_EQ (hats[1].microOffset, (int) std::trunc ((float) (18 + hatJitter) * hatTiming));
    EXPECT_EQ (snares[0].microOffset, 0);
    EXPECT_EQ (snares[1].microOffset, (int) std::trunc ((float) snareJitter * snareTiming));
    EXPECT_EQ (snares[2].microOffset, 0);
}

TEST (TrapFinish, SampleEvidenceNeedsAValidGrid)
{
    auto project = emptyProject (0, 1);
    requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 6 }, 36, 100);
    requireTrack (project, LaneType::HiHat).notes = notesAt ({ 0, 2, 5 }, 42, 100);
    const auto before = project;

    // Valid but without cells: nothing happens.
    project.sampleGuidance.valid = true;
    TrapEngine().applySampleEvidence (project, allLanes);
    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes, requireTrack (before, LaneType::Kick).notes);

    // Full low-band evidence with d = 0, f = 1 lifts kicks by 13 %; a boundary needs d above 0.12.
    StepEvidenceCell cell;
    cell.lowBand = 1.0f;
    cell.onset = 1.0f;
    cell.flux = 1.0f;
    cell.highBand = 0.9f;
    cell.nearBoundary = true;
    project.sampleGuidance.stepEvidence.cells.assign (16, cell);
    project.sampleGuidance.supportContrast = 0.0f;
    project.sampleGuidance.reactivity = 1.0f;
    TrapEngine().applySampleEvidence (project, { LaneType::Kick });

    const auto& kick = requireTrack (project, LaneType::Kick).notes;
    EXPECT_EQ (kick[0].velocity, 113);
    // The cell is near a boundary, but a contrast of 0 is not above 0.12, so the timing stays.
    EXPECT_EQ (kick[0].microOffset, 0);

    project.sampleGuidance.supportContrast = 0.5f; // -2 - 1.5 -> -3 ticks
    // This pass runs on kicks that were already lifted, so only the offset is compared. It starts
    // from 0, and -3.5 loses its fraction.
    TrapEngine().applySampleEvidence (project, { LaneType::Kick });
    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes[0].microOffset, -3);

    // Contrast thins bright, steady hats where (type + velocity + step) divides by 9; without steps per
    // bar the velocities stay.
    project.sampleGuidance.supportContrast = 0.0f;
    project.sampleGuidance.stepEvidence.stepsPerBar = 0;
    cell.flux = 0.1f;
    project.sampleGuidance.stepEvidence.cells.assign (16, cell);
    // The sums are type + 99, type + 98 and type + 98, and only the first note goes. The test thus
    // relies on the hi-hat's type number being a multiple of 9; renumbering the lanes would call
    // for other velocities.
    requireTrack (project, LaneType::HiHat).notes = { note (0, 42, 99), note (1, 42, 97), note (2, 42, 96) };
    TrapEngine().applySampleEvidence (project, { LaneType::HiHat });
    EXPECT_EQ (stepsOf (requireTrack (project, LaneType::HiHat).notes), (std::vector<int> { 1, 2 }));
}

TEST (TrapFinish, SupportLanesFollowTheirSources)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = emptyProject (3, 2);
        requireTrack (project, LaneType::HiHat).notes = notesAt ({ 0, 2, 4, 7, 15, 18, 23, 31 }, 42);
        requireTrack (project, LaneType::Snare).notes = notesAt ({ 4, 12, 20, 28 }, 38);
        requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 6, 8, 11, 16, 22 }, 36);
        requireTrack (project, LaneType::Ride).notes = notesAt ({ 3 }, 51);

        RandomSource rng (seed);
        const auto& profile = trapSubstyleProfile (3);
        TrapEngine().generateSupportLanes (project, profile, trapLaneShapeProfile (3), { 0, 2 }, rng, allLanes);

        for (const auto& n : requireTrack (project, LaneType::OpenHat).notes)
        {
            EXPECT_TRUE (hasStep (requireTrack (project, LaneType::HiHat).notes, n.step));
            EXPECT_TRUE (n.pitch == 46 && n.velocity >= profile.hatVelocity.min + 4);
        }

        for (const auto& n : requireTrack (project, LaneType::ClapGhost).notes)
            EXPECT_TRUE (hasStep (requireTrack (project, LaneType::Snare).notes, n.step) && n.microOffset == 2 && n.pitch == 39);

        // The allowed steps lie one before a kick: 5, 10 and 21 before 6, 11 and 22. The kicks on
        // 0, 8 and 16 give none.
        for (const auto& n : requireTrack (project, LaneType::GhostKick).notes)
            EXPECT_TRUE ((n.step == 5 || n.step == 10 || n.step == 21) && n.isGhost && n.velocity >= 78 && n.velocity <= 92) << n.step;

        for (const auto& n : requireTrack (project, LaneType::Cymbal).notes)
            EXPECT_TRUE (n.step == 31 && n.length == 2 && n.pitch == 49);

        for (const auto& n : requireTrack (project, LaneType::Perc).notes)
            EXPECT_TRUE (n.step % 16 == 5 || n.step % 16 == 13);

        // The ride held a note on step 3 before the pass, so this shows the lane being cleared.
        EXPECT_TRUE (requireTrack (project, LaneType::Ride).notes.empty());
    }
}

TEST (TrapFinish, LockedAndDisabledLanesAreNotWritten)
{
    auto project = emptyProject (0, 1);
    auto& hat = requireTrack (project, LaneType::HiHat);
    // Velocity 200 lies above the MIDI limit of 127, so even a plain clamp in one of the passes
    // would show.
    hat.notes = notesAt ({ 0, 2 }, 42, 200);
    hat.locked = true;
    auto& ride = requireTrack (project, LaneType::Ride);
    ride.notes = notesAt ({ 3 }, 51);
    // The support pass clears an enabled ride in the test above; here the flag has to keep its
    // note.
    ride.enabled = false;
    requireTrack (project, LaneType::Snare).notes = notesAt ({ 4 }, 38);

    RandomSource rng (1);
    TrapEngine engine;
    engine.generateSupportLanes (project, trapSubstyleProfile (0), trapLaneShapeProfile (0), { 0 }, rng, allLanes);
    engine.humaniseLanes (project, trapSubstyleProfile (0), rng, allLanes);
    engine.finaliseLanes (project, allLanes);

    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, notesAt ({ 0, 2 }, 42, 200));
    EXPECT_EQ (requireTrack (project, LaneType::Ride).notes, notesAt ({ 3 }, 51));
}
