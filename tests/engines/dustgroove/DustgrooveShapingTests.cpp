/*
 * Tests the stage that gives placed notes their timing and velocity and thins them, and the layer
 * that adapts them to sample analysis. The main technique is a twin random source: the engine
 * shapes a project with one generator while a second, started from the same seed, replays the
 * expected draws in a helper, and both must agree. The order and number of draws are therefore
 * part of what is tested, and a draw added, removed or moved in the engine shows up here. Most
 * fixtures are hand-placed notes with humanize at 0, so that results can be worked out on paper.
 */
#include "DustgrooveTestSupport.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveShaping.h"
#include "generation/SubstyleCatalogue.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    constexpr int classicIndex = 0;
    constexpr int dustyIndex = 1;
    constexpr int jazzyIndex = 2;
    constexpr int lofiIndex = 5;

    // A project whose lanes hold only what a test puts there; humanize 0 collapses the jitter ranges.
    PatternProject projectOf (int substyleIndex, float velocityAmount = 0.5f)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = 2;
        project.settings.swingPercent = 56.0f;
        project.settings.humanizeAmount = 0.0f;
        project.settings.velocityAmount = velocityAmount;
        return project;
    }

    LaneTrack& laneOf (PatternProject& project, int type) { return *findLaneTrack (project, type); }

    // Pitch comes second and velocity last, so a call that sets the velocity has to spell out
    // timing and ghost as well.
    NoteEvent hit (int step, int pitch, int micro = 0, bool ghost = false, int velocity = 80)
    {
        return makeLaneNote (pitch, step, velocity, micro, ghost);
    }

    // Gives shapeLanes its touched set: the types that hold notes at the time of the call.
    DustgrooveLaneTypes typesOf (const PatternProject& project)
    {
        DustgrooveLaneTypes types;

        for (const auto& lane : project.tracks)
            if (! lane.notes.empty())
                types.insert (lane.type);

        return types;
    }

    const SubstyleLaneProfile& laneProfile (int substyleIndex, int type)
    {
        return laneProfileForKind (getSubstyle (genreDustgroove, substyleIndex), type);
    }

    // Replays the note-probability step on `lanes` (in track order) after the two jitter draws of every
    // note: returns the notes each lane should keep, scaled, or its notes unchanged when all would go.
    std::vector<std::vector<NoteEvent>> replayProbability (const std::vector<LaneTrack>& lanes, int substyleIndex, RandomSource& twin)
    {
        size_t notes = 0;

        for (const auto& lane : lanes)
            notes += lane.notes.size();

        // Jitter is drawn for the notes of all lanes before the first probability draw, so these
        // values are discarded in one go: 35 notes skip 70. Skipping lane by lane would pair the
        // notes with the wrong values.
        for (size_t i = 0; i < 2 * notes; ++i)
            twin.next();

        std::vector<std::vector<NoteEvent>> result;

        for (const auto& lane : lanes)
        {
            const auto& p = laneProfile (substyleIndex, lane.type);
            // Jazzy perc, with density 0.7 and probability 0.52, gives (0.315 + 0.55) * 0.52,
            // about 0.45. The floor of 0.18 leaves even a sparse lane some chance.
            const auto keep = std::min (std::max ((p.density * 0.45f + 0.55f) * p.noteProbability, 0.18f), 1.0f);
            std::vector<NoteEvent> kept;

            // Working on a copy leaves lane.notes as it was, which the fallback below relies on.
            for (auto n : lane.notes)
            {
                const auto anchor = isDustgrooveAnchorStep (lane.type, n.step % 16);

                // An anchor takes its draw too, because the engine spends one on each note;
                // skipping nextFloat for anchors would shift the values of the notes after them.
                // The threshold of 1 is what lets the anchor stay.
                if (twin.nextFloat() > (anchor ? 1.0f : keep))
                    continue;

                // Both casts cut toward zero: velocity 80 at humanize 1 becomes 80 * 1.02 = 81.6,
                // stored as 81, and a timing of -5 at 0.9 becomes -4.
                n.microOffset = (int) ((float) n.microOffset * p.timing);
                n.velocity = std::min (std::max ((int) ((float) n.velocity * (p.humanize * 0.08f + 0.94f)), 1), 127);
                kept.push_back (n);
            }

            result.push_back (kept.empty() ? lane.notes : kept);
        }

        return result;
    }

    // Returns copies in track order, the order in which the engine draws, so entry i of a replay
    // belongs to the i-th track that has notes.
    std::vector<LaneTrack> lanesWithNotes (const PatternProject& project)
    {
        std::vector<LaneTrack> lanes;

        for (const auto& lane : project.tracks)
            if (! lane.notes.empty())
                lanes.push_back (lane);

        return lanes;
    }
} // namespace

TEST (DustgrooveShaping, SwingTicksBlendProfileAndProjectSwing)
{
    struct Case
    {
        int substyleIndex;
        float projectSwing;
        int ticks;
    };

    // Dusty: 59 * 0.48 + 56 * 0.52 = 57.44, plus (86 - 75) * 0.79999995 / 30 + 0.6 for its fast
    // reference; Classic: 57 * 0.48 + 56 * 0.52 = 56.48, no push; project swing is kept in 55..59.5.
    const Case cases[] { { dustyIndex, 56.0f, 39 }, { classicIndex, 56.0f, 31 }, { classicIndex, 50.0f, 28 }, { classicIndex, 90.0f, 39 } };

    // Classic at project swing 50 is raised to 55, giving 27.36 + 28.6 = 55.96; at 90 it is
    // lowered to 59.5, giving 27.36 + 30.94 = 58.30. These two cases cover both ends of the clamp.
    for (const auto& c : cases)
    {
        auto project = projectOf (c.substyleIndex);
        project.settings.swingPercent = c.projectSwing;
        EXPECT_EQ (dustgrooveSwingTicks (project, dustgrooveSubstyleProfile (c.substyleIndex)), c.ticks) << c.substyleIndex << " " << c.projectSwing;
    }
}

// Each case has a lane of its own, so notes[0] identifies it. The expected columns are
// intermediate values; the replay then applies the lane profile to them, and that result is what
// the engine must return.
TEST (DustgrooveShaping, LaneTimingAndVelocityTargetsThenTheLaneProfile)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex); // swing ticks 39 at project swing 56

    struct Case
    {
        int type, step, micro;
        bool ghost;
        int expectedMicro, expectedVelocity; // after timing, targets and (zero) jitter
    };

    // clang-format off
    const Case cases[] {
        { LaneType::HiHat,     3,   0,  false, 14, 65 },  // +14 swing, +7 late odd hat, clamped to 14; odd hat target 69 - 4
        { LaneType::OpenHat,   9,   2,  false, 23, 81 },  // +21 swing
        { LaneType::Snare,     12, -20, false, 1,  105 }, // a backbeat is never early: max (-21, 1); target 95 + 4 + 6
        { LaneType::ClapGhost, 6,   0,  false, 12, 85 },  // at least 8, then the clap jitter floor of 4
        { LaneType::Kick,      15,  20, false, 18, 91 },  // 41, then clamp (45, -6, 18); target 93 + 4 - 6
        { LaneType::GhostKick, 1,   0,  true,  20, 40 },  // +42 swing, ghost clamp 20; ghost range target
        { LaneType::Ride,      14,  0,  false, 0,  76 },  // target 63 + 4 + 6 + 3
        { LaneType::Perc,      3,  -5,  false, 37, 54 },  // +42 swing
    };
    // clang-format on

    for (std::uint32_t seed : { 1u, 2u, 3u })
    {
        auto project = projectOf (dustyIndex, 1.0f);

        // The hits start at velocity 120, above the highest expected value of 105, so a lane that
        // misses its velocity target is noticed.
        for (const auto& c : cases)
            laneOf (project, c.type).notes = { hit (c.step, dustgrooveLaneNote (c.type, 0), c.micro, c.ghost, 120) };

        // What steps 2 to 4 give, then the replay of the lane-profile step.
        auto expected = project;

        for (const auto& c : cases)
        {
            auto& n = laneOf (expected, c.type).notes[0];
            n.microOffset = c.expectedMicro;
            n.velocity = c.expectedVelocity;
        }

        RecordingRandomSource rng (seed), twin (seed);
        const auto replay = replayProbability (lanesWithNotes (expected), dustyIndex, twin);
        // With no bar contexts the engine adds no backbeats or bar-start kicks, and the lanes hold
        // just the planted notes.
        engine.shapeLanes (project, profile, {}, {}, rng, typesOf (project));

        size_t lane = 0;

        for (const auto& track : project.tracks)
        {
            // Skipping empty tracks keeps the counter in line with the replay, which has entries
            // only for lanes with notes.
            if (! track.notes.empty())
            {
                EXPECT_EQ (track.notes, replay[lane++]) << "type " << track.type << " seed " << seed;
            }
        }

        // Matching notes could hide a surplus draw at the end; comparing the whole sequences
        // reveals it.
        EXPECT_EQ (rng.drawn(), twin.drawn());
    }
}

TEST (DustgrooveShaping, EveryNoteDrawsTwiceForJitterThenOnceForItsLaneProfile)
{
    DustgrooveEngine engine;

    for (std::uint32_t seed : { 10u, 11u, 12u, 13u })
    {
        auto project = projectOf (jazzyIndex);

        for (int step = 0; step < 16; ++step)
        {
            laneOf (project, LaneType::Snare).notes.push_back (hit (step, 38));
            laneOf (project, LaneType::Kick).notes.push_back (hit (step, 36));
        }

        laneOf (project, LaneType::HatFX).notes = { hit (1, 44), hit (2, 44), hit (5, 44) };

        // Which notes survive depends only on the draws; their values are checked elsewhere.
        const auto expected = project;
        const auto& profile = dustgrooveSubstyleProfile (jazzyIndex);

        RecordingRandomSource rng (seed), twin (seed);
        const auto replay = replayProbability (lanesWithNotes (expected), jazzyIndex, twin);
        engine.shapeLanes (project, profile, {}, {}, rng, typesOf (project));

        // 35 notes at three draws each make 105, whether a note is kept or dropped.
        EXPECT_EQ (rng.drawCount(), 3u * (16u + 16u + 3u));
        EXPECT_EQ (rng.drawn(), twin.drawn());
        // The replay indices follow the track order of the default project: HatFX, then Snare,
        // then Kick. Reordering those tracks means renumbering these lines.
        EXPECT_EQ (stepsOf (laneOf (project, LaneType::HatFX).notes), stepsOf (replay[0]));
        EXPECT_EQ (stepsOf (laneOf (project, LaneType::Snare).notes), stepsOf (replay[1]));
        EXPECT_EQ (stepsOf (laneOf (project, LaneType::Kick).notes), stepsOf (replay[2]));
        EXPECT_LT (replay[1].size(), 16u); // Jazzy's snare profile drops some off-beat hits
        EXPECT_TRUE (laneHasStep (replay[1], 4) && laneHasStep (replay[1], 12));
    }
}

TEST (DustgrooveShaping, LofiRapRedrawsTimingAndVelocityAndSkipsTheBarRules)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (lofiIndex);
    std::vector<DustgrooveBarContext> contexts (2);

    // A backbeat flag and an energy above 0.42 add snares and kicks for Dusty in a later test.
    // Setting both here is what gives the unchanged note counts below their meaning.
    for (auto& c : contexts)
    {
        c.bar = (int) (&c - contexts.data());
        c.backbeat = true;
        c.energy = 0.9f;
    }

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = projectOf (lofiIndex);
        project.settings.humanizeAmount = 1.0f;
        laneOf (project, LaneType::HiHat).notes = { hit (2, 42), hit (3, 42, 0, true) };
        // Steps 6 and 7 leave 4 and 12 free, so an added backbeat would raise the count instead of
        // falling on an existing note.
        laneOf (project, LaneType::Snare).notes = { hit (6, 38), hit (7, 38, 0, true) };
        laneOf (project, LaneType::Kick).notes = { hit (8, 36), hit (9, 36), hit (10, 36, 0, true) };
        laneOf (project, LaneType::Perc).notes = { hit (11, 50) };
        laneOf (project, LaneType::Ride).notes = { hit (12, 51, 0, false, 99) };

        RecordingRandomSource rng (seed);
        engine.shapeLanes (project, profile, contexts, {}, rng, typesOf (project));
        // Nine notes cost 18 jitter draws and the eight redrawn ones cost 16 more, 34 in all. That
        // leaves no draw for the note-probability step, which does not run for this substyle.
        EXPECT_EQ (rng.drawCount(), 2u * 9u + 2u * 8u) << seed; // jitter for all, redraws but the ride

        const auto inside = [] (const NoteEvent& n, int mLo, int mHi, int vLo, int vHi)
        { return n.microOffset >= mLo && n.microOffset <= mHi && n.velocity >= vLo && n.velocity <= vHi; };

        const auto& hat = laneOf (project, LaneType::HiHat).notes;
        EXPECT_TRUE (inside (hat[0], -6, 8, 58, 82) && inside (hat[1], -12, 14, 28, 52));
        const auto& snare = laneOf (project, LaneType::Snare).notes;
        ASSERT_EQ (snare.size(), 2u); // no backbeats added
        EXPECT_TRUE (inside (snare[0], 6, 18, 76, 108) && inside (snare[1], 0, 10, 28, 52));
        const auto& kick = laneOf (project, LaneType::Kick).notes;
        ASSERT_EQ (kick.size(), 3u); // no bar-start kicks added
        EXPECT_TRUE (inside (kick[0], -10, 12, 70, 105) && inside (kick[1], -16, 18, 70, 105) && inside (kick[2], -16, 18, 26, 52));
        EXPECT_TRUE (inside (laneOf (project, LaneType::Perc).notes[0], -8, 12, 44, 76));
    }
}

TEST (DustgrooveShaping, ALaneThatWouldLoseEveryNoteKeepsThemUnscaled)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (jazzyIndex);
    const auto keep = 0.45f; // Jazzy perc: clamp ((0.7 * 0.45 + 0.55) * 0.52, 0.18, 1)
    int dropped = 0, kept = 0;

    for (std::uint32_t seed = 1; seed <= 12; ++seed)
    {
        auto project = projectOf (jazzyIndex, 0.0f);
        // With a single note in the lane, a losing draw would empty it and so leads to the
        // fallback.
        laneOf (project, LaneType::Perc).notes = { hit (2, 50) };

        RandomSource probe (seed);
        // The first two draws are the note's jitter; the third decides whether it stays.
        probe.next();
        probe.next();
        const auto loses = probe.nextFloat() > keep;

        RandomSource rng (seed);
        engine.shapeLanes (project, profile, {}, {}, rng, { LaneType::Perc });
        const auto& notes = laneOf (project, LaneType::Perc).notes;
        ASSERT_EQ (notes.size(), 1u);
        // The count is 1 either way, so the velocity has to tell the branches apart. A
        // velocityAmount of 0 leaves the 80 in place until the lane profile scales it.
        EXPECT_EQ (notes[0].velocity, loses ? 80 : 81); // 80 * 1.02 when it stays
        (loses ? dropped : kept) += 1;
    }

    // Guards the test itself: the twelve seeds must reach both branches.
    EXPECT_GT (dropped, 0);
    EXPECT_GT (kept, 0);
}

TEST (DustgrooveShaping, BackbeatsAndBarStartsReachOnlyTheFirstLaneLockedOrNot)
{
    DustgrooveEngine engine;
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
    std::vector<DustgrooveBarContext> contexts (2);
    contexts[0].backbeat = true;
    contexts[0].energy = 0.43f;
    contexts[1].bar = 1;
    contexts[1].energy = 0.42f; // not above 0.42: no bar-start kick

    auto project = projectOf (dustyIndex);
    auto& snare = laneOf (project, LaneType::Snare);
    snare.locked = true;
    snare.notes = { hit (12, 38, 0, false, 77) };
    auto secondSnare = snare;
    secondSnare.locked = false;
    secondSnare.notes = { hit (20, 38) };
    // push_back may move the tracks and leave the snare reference dangling, so the lanes are
    // looked up again from here on.
    project.tracks.push_back (secondSnare);

    RecordingRandomSource rng (1);
    // No type is touched, so nothing is jittered or thinned and no value is drawn. The bar rules
    // run regardless, even on a locked lane.
    engine.shapeLanes (project, profile, contexts, {}, rng, {});
    EXPECT_EQ (rng.drawCount(), 0u);

    const auto& first = laneOf (project, LaneType::Snare).notes;
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0], makeLaneNote (38, 4, profile.snareVelocity.min + 4, 0, false));
    EXPECT_EQ (first[1].velocity, 77); // step 12 was already there
    EXPECT_EQ (project.tracks.back().notes, secondSnare.notes);

    const auto& kick = laneOf (project, LaneType::Kick).notes;
    ASSERT_EQ (kick.size(), 1u);
    EXPECT_EQ (kick[0], makeLaneNote (36, 0, profile.kickVelocity.min + 6, 0, false));
}

TEST (DustgrooveShaping, LockedLanesOfATouchedTypeAreLeftAlone)
{
    DustgrooveEngine engine;
    auto project = projectOf (dustyIndex);
    project.settings.humanizeAmount = 1.0f;
    laneOf (project, LaneType::HiHat).notes = { hit (1, 42), hit (3, 42) };
    auto locked = laneOf (project, LaneType::HiHat);
    locked.locked = true;
    // The lookup by type must go on finding the unlocked lane, so the locked copy is appended
    // behind it.
    project.tracks.push_back (locked);

    RecordingRandomSource rng (5);
    engine.shapeLanes (project, dustgrooveSubstyleProfile (dustyIndex), {}, {}, rng, { LaneType::HiHat });
    EXPECT_EQ (project.tracks.back().notes, locked.notes);
    EXPECT_NE (laneOf (project, LaneType::HiHat).notes, locked.notes);
    // Two unlocked notes at three draws each; the locked lane, which holds the same two, takes
    // none.
    EXPECT_EQ (rng.drawCount(), 3u * 2u);
}

TEST (DustgrooveShaping, AudioReactiveLayerFollowsTheStepEvidence)
{
    DustgrooveEngine engine;
    auto project = projectOf (dustyIndex);
    auto& guidance = project.sampleGuidance;
    guidance.stepEvidence.cells.resize (16);

    for (auto& cell : guidance.stepEvidence.cells)
    {
        cell.energy = cell.onset = cell.flux = cell.lowBand = cell.highBand = 1.0f;
        cell.nearBoundary = true;
    }

    laneOf (project, LaneType::Kick).notes = { hit (0, 36, 0, false, 100), hit (3, 36, 0, false, 100) };
    laneOf (project, LaneType::Snare).notes = { hit (4, 38, 10, false, 100) };
    auto before = project;

    // Without a valid analysis nothing changes.
    engine.applyAudioReactiveLayer (project, { LaneType::Kick, LaneType::Snare });
    EXPECT_EQ (laneOf (project, LaneType::Kick).notes, laneOf (before, LaneType::Kick).notes);
    EXPECT_EQ (laneOf (project, LaneType::Snare).notes, laneOf (before, LaneType::Snare).notes);

    // Support 0.5, reactivity 0.7: lift 0.077, damp 0.056; full evidence scales by 1.0105 and a
    // boundary step pushes snares int (0.5 * 3 * 0.7 + 2) = 3 ticks.
    guidance.valid = true;
    engine.applyAudioReactiveLayer (project, { LaneType::Kick, LaneType::Snare });
    EXPECT_EQ (laneOf (project, LaneType::Kick).notes[0].velocity, 101);
    EXPECT_EQ (laneOf (project, LaneType::Snare).notes[0].velocity, 101);
    EXPECT_EQ (laneOf (project, LaneType::Snare).notes[0].microOffset, 13);

    // Then the sample guidance pass: an all-zero kick curve drops the kick off the backbone and
    // scales the rest by 0.82.
    guidance.laneEvidence.kick.assign (16, 0.0f);
    // The layer works in place, so this run starts from the 101 left by the previous one, and
    // repeated calls accumulate.
    engine.applyAudioReactiveLayer (project, { LaneType::Kick });
    const auto& kick = laneOf (project, LaneType::Kick).notes;
    ASSERT_EQ (kick.size(), 1u);
    EXPECT_EQ (kick[0].step, 0);
    EXPECT_EQ (kick[0].velocity, 84); // int (101 * 1.0105) = 102, then round (102 * 0.82)

    // Bright, thin steps without the quarter flag lose metal hits whose type + velocity + step is a
    // multiple of 7: support 0, reactivity 1 thins; e = 0.46 scales 100 to 99.
    auto bright = projectOf (dustyIndex);
    bright.sampleGuidance.valid = true;
    bright.sampleGuidance.supportContrast = 0.0f;
    bright.sampleGuidance.reactivity = 1.0f;
    bright.sampleGuidance.stepEvidence.cells.assign (16, StepEvidenceCell {});

    for (auto& cell : bright.sampleGuidance.stepEvidence.cells)
        cell.highBand = 1.0f;

    bright.sampleGuidance.stepEvidence.cells[8].onQuarter = true;
    laneOf (bright, LaneType::HiHat).notes = { hit (5, 42, 0, false, 100), hit (6, 42, 0, false, 100), hit (8, 42, 0, false, 98) };
    engine.applyAudioReactiveLayer (bright, { LaneType::HiHat });
    const auto& hats = laneOf (bright, LaneType::HiHat).notes;
    // The rule looks at the scaled velocity: unscaled, 100 + 5 = 105 would have removed the hat on
    // 5 and 100 + 6 = 106 would have kept the one on 6. The hat on 8 starts at 98 so that it
    // reaches 97 and meets the multiple of 7, leaving the quarter flag as the reason it stays.
    ASSERT_EQ (hats.size(), 2u); // 99 + 6 = 105 goes; 99 + 5 stays, and so does the quarter 97 + 8 = 105
    EXPECT_EQ (hats[0].step, 5);
    EXPECT_EQ (hats[1].step, 8);
}
