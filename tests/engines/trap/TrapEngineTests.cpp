/*
 * Tests the Trap engine from its seed arithmetic and note helpers up to generating, varying and
 * mutating whole patterns, and ends with the style blends. Several tests build a second random
 * source from the engine's own seed function and make the same draws in the same order, which lets
 * them predict the exact result. Adding, removing or reordering a draw in the engine therefore
 * breaks them even if the music still sounds right. The engine leaves the generation and mutation
 * counters alone, so a test that wants different output sets them itself.
 */
#include "TrapTestSupport.h"

#include "generation/LaneQueries.h"
#include "generation/StyleResolution.h"

#include <gtest/gtest.h>

#include <map>

using namespace dsg;
using namespace dsg::traptest;
using test::requireTrack;

TEST (TrapEngine, SeedsWrapInUnsigned32BitArithmetic)
{
    auto project = makeTrapProject (0, 1);
    // 2000000000 still fits a signed 32-bit int but its products do not, and signed overflow is
    // undefined in C++, so the sums have to be done unsigned.
    project.generationCounter = 2000000000;
    project.mutationCounter = 2000000000;

    // Worked through: 1 + 2000000000 * 41 + 601 = 82000000602, and taking away 19 * 4294967296
    // leaves 395621978.
    EXPECT_EQ (trapGenerateSeed (project), 395621978u);
    EXPECT_EQ (trapGenerateLaneSeed (project, LaneType::Kick), 3640262290u);
    EXPECT_EQ (trapMutateSeed (project), 3136082948u);
    EXPECT_EQ (trapMutateLaneSeed (project, LaneType::Sub808), 3229742791u);

    project = makeTrapProject (0, 5);
    project.generationCounter = 3;
    project.mutationCounter = 2;
    EXPECT_EQ (trapGenerateSeed (project), 5u + 123u + 601u);
    EXPECT_EQ (trapGenerateLaneSeed (project, 2), 74u + 57u + 5u + 509u);
    // 802 is the mutation counter 2 times 401, and the 3 is a constant that only happens to equal
    // the generation counter set above. The large case confirms it: 2000000000 * 401 wraps to
    // 3136082944, and adding seed 1 and 3 gives 3136082948.
    EXPECT_EQ (trapMutateSeed (project), 5u + 802u + 3u);
    EXPECT_EQ (trapMutateLaneSeed (project, 2), 626u + 5u + 142u);
}

TEST (TrapEngine, GenerateIsRepeatableLabelsTheLanesAndMovesOnWithTheCounter)
{
    TrapEngine engine;

    for (int index = 0; index < 6; ++index)
    {
        // Each run works on its own copy of this start state, because generating writes into the
        // project it is given.
        const auto start = makeTrapProject (index, 4242, 4);
        auto first = start;
        auto second = start;
        engine.generate (first);
        engine.generate (second);

        auto later = start;
        later.generationCounter = 1;
        engine.generate (later);

        for (size_t t = 0; t < first.tracks.size(); ++t)
            EXPECT_EQ (first.tracks[t].notes, second.tracks[t].notes) << nameOf (index);

        EXPECT_NE (requireTrack (first, LaneType::HiHat).notes, requireTrack (later, LaneType::HiHat).notes) << nameOf (index);

        const auto& hat = requireTrack (first, LaneType::HiHat);
        EXPECT_EQ (hat.subProfile, trapSubstyleProfile (index).name);
        EXPECT_EQ (hat.laneRole, "trap_hat");
        EXPECT_EQ (requireTrack (first, LaneType::Kick).laneRole, "trap_kick");
        // Generating raises the template number by one and leaves the variation at 0; variations
        // are counted by the lane passes tested below.
        EXPECT_EQ (hat.templateId, requireTrack (start, LaneType::HiHat).templateId + 1);
        EXPECT_EQ (hat.variationId, 0);
        EXPECT_TRUE (hat.hasPerformanceBase);
        EXPECT_EQ (hat.baseNotes, hat.notes);
        // The counters stay as they were, so calling generate again without moving them repeats
        // the same pattern.
        EXPECT_EQ (first.generationCounter, 0);
        EXPECT_EQ (first.mutationCounter, 0);
    }
}

// Per-bar counters and loops are sized by max (1, bars): a bar count of 0 or below writes one bar.
TEST (TrapEngine, NoBarsMeansOneBar)
{
    for (int bars : { 0, -3 })
    {
        auto project = makeTrapProject (3, 7, bars);
        TrapEngine().generate (project);

        for (const auto& track : project.tracks)
            for (const auto& n : track.notes)
                EXPECT_TRUE (n.step >= 0 && n.step < 16) << laneKindName (track.type) << " bars " << bars;

        // Without this check a pattern with no notes at all would pass the range loop above.
        EXPECT_FALSE (requireTrack (project, LaneType::Kick).notes.empty());
    }
}

TEST (TrapEngine, AddNoteAtTickSplitsTicksIntoStepAndOffset)
{
    struct Case
    {
        int tick, bars, step, micro;
    };

    // A step is 240 ticks, and the nearest step wins, with an exact half staying on the earlier
    // one: 130 past step 5 becomes step 6 at -110, while 120 past stays on step 5. Ticks are first
    // held inside the pattern, so -50 becomes 0, and 9000 with no bars becomes 3839, the last tick
    // of a single bar.
    for (const auto& c : { Case { 3839, 1, 15, -1 }, // rounds forward, then the step is clamped back
                           Case { 5 * 240 + 130, 2, 6, -110 },
                           Case { 5 * 240 + 120, 2, 5, 120 },
                           Case { -50, 1, 0, 0 },
                           Case { 9000, 0, 15, -1 },
                           Case { 3840 + 60, 2, 16, 60 } })
    {
        std::vector<NoteEvent> notes;
        // Velocity 200 is above the MIDI range and must be stored as 127.
        addNoteAtTick (notes, 42, c.tick, 200, true, c.bars, 0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].step, c.step) << c.tick;
        EXPECT_EQ (notes[0].microOffset, c.micro) << c.tick;
        EXPECT_EQ (notes[0].velocity, 127);
        EXPECT_EQ (notes[0].length, 1);
        EXPECT_TRUE (notes[0].isGhost);
    }
}

// Every lane keeps several hits of one step at different ticks (hat ratchets, an open hat and its
// humanised neighbour); of notes sharing step, micro-offset and pitch the loudest stays.
TEST (TrapEngine, SortAndDedupeKeepsOneNotePerTickAndPitch)
{
    // Six notes become four: 100 beats 90 at offset 0 and 80 beats 60 at offset 60. The order is
    // step, then offset, then pitch, which is why pitch 44 at offset 0 comes before pitch 42 at
    // offset 60.
    std::vector<NoteEvent> notes { note (2, 42, 80, "", 60), note (2, 42, 90, "", 0), note (2, 42, 100, "", 0), note (2, 44, 70, "", 0), note (1, 42, 50, "", 120), note (2, 42, 60, "", 60) };
    TrapEngine::sortAndDedupeNotes (notes);
    EXPECT_EQ (notes, (std::vector<NoteEvent> { note (1, 42, 50, "", 120), note (2, 42, 100, "", 0), note (2, 44, 70, "", 0), note (2, 42, 80, "", 60) }));
}

TEST (TrapEngine, RegeneratingHatEffectsOrThe808RegeneratesItsPartner)
{
    TrapEngine engine;
    auto project = makeTrapProject (0, 31, 2);
    engine.generate (project);
    requireTrack (project, LaneType::HatFX).notes = notesAt ({ 3, 14 }, 44);
    requireTrack (project, LaneType::Sub808).notes = notesAt ({ 0, 16 }, 36);
    // Moving the counter gives the lanes a new seed; with the old one the partner could come back
    // with the same notes.
    project.generationCounter = 1;

    // Whole tracks are copied here, since a reference would show the regenerated notes and the
    // comparison would mean nothing.
    const auto hatsBefore = requireTrack (project, LaneType::HiHat);
    const auto kickBefore = requireTrack (project, LaneType::Kick);
    const auto snareBefore = requireTrack (project, LaneType::Snare).notes;

    engine.regenerateLaneVariation (project, LaneType::HatFX);
    EXPECT_NE (requireTrack (project, LaneType::HiHat).notes, hatsBefore.notes);
    // The partner gets new notes but keeps its numbers. Only the lane that was asked for counts a
    // variation.
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).templateId, hatsBefore.templateId);
    EXPECT_EQ (requireTrack (project, LaneType::HatFX).variationId, 1);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes, snareBefore);

    engine.regenerateLaneVariation (project, LaneType::Sub808);
    EXPECT_NE (requireTrack (project, LaneType::Kick).notes, kickBefore.notes);
    EXPECT_EQ (requireTrack (project, LaneType::Kick).templateId, kickBefore.templateId);
    EXPECT_EQ (requireTrack (project, LaneType::Kick).variationId, kickBefore.variationId);

    // The 808 edit list follows the notes the passes wrote.
    const auto& sub = requireTrack (project, LaneType::Sub808);
    EXPECT_EQ (toNoteEvents (sub.sub808Notes), sub.notes);
}

TEST (TrapEngine, HatVariationKeepsTheOldEighthPulseAndLockedLanesStay)
{
    TrapEngine engine;
    auto project = makeTrapProject (1, 8, 2);
    engine.generate (project);

    // Old hats: four on the eighth pulse (one of them off by a tick) and one off it.
    auto& hat = requireTrack (project, LaneType::HiHat);
    hat.notes = { note (0, 42, 50, "", 0), note (2, 42, 51, "", 0), note (9, 42, 52, "", 0), note (18, 42, 53, "", 0), note (20, 42, 54, "", 1) };
    project.generationCounter = 3;
    engine.regenerateLaneVariation (project, LaneType::HiHat);

    const auto& after = requireTrack (project, LaneType::HiHat).notes;

    // Being on the pulse means an even step with offset 0. Step 9 is odd and step 20 sits one tick
    // late, so nothing is asserted about either.
    for (int step : { 0, 2, 18 })
        EXPECT_TRUE (std::any_of (after.begin(), after.end(), [&] (const NoteEvent& n)
                                  { return n.step == step && n.microOffset == 0; }))
            << step;

    EXPECT_EQ (requireTrack (project, LaneType::HiHat).variationId, 1);
    EXPECT_NEAR (requireTrack (project, LaneType::HiHat).mutationDepth, 0.08f, 1e-6f);

    auto& snare = requireTrack (project, LaneType::Snare);
    snare.locked = true;
    const auto locked = snare;
    // The lock has to stop both ways into the lane, regenerating and mutating, and the variation
    // count must not move either.
    engine.regenerateLaneVariation (project, LaneType::Snare);
    engine.mutateLane (project, LaneType::Snare);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes, locked.notes);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).variationId, locked.variationId);
}

// Mutate shuffles the eligible lane types with its own seed, mutates the first third and then, after
// one more float below 0.68, the kick and the 808 again. Each mutated lane counts one variation.
TEST (TrapEngine, MutateDrawsTheShuffleThenTheKickAnd808Test)
{
    TrapEngine engine;
    int withExtra = 0;

    for (int seed = 1; seed <= 12; ++seed)
    {
        auto project = makeTrapProject (0, seed, 2);
        engine.generate (project);

        // Every lane holds notes, and the 808 (mutated twice at most) notes it cannot lose.
        for (auto& track : project.tracks)
            if (track.notes.empty())
                track.notes = notesAt ({ 0, 8 }, laneDefaultNote (track.type, 36));

        // Resolving is done on a copy so that mutate receives the project untouched. The eligible
        // lanes are read after resolving and in track order, because the shuffle gives the same
        // result only from the same starting order.
        auto styled = project;
        engine.resolveStyleParams (styled);
        std::vector<int> types;

        for (const auto& track : styled.tracks)
            if (track.enabled && ! track.locked)
                types.push_back (track.type);

        // The replay must shuffle first and then take the float; swapping the two would shift the
        // stream and predict other lanes.
        RandomSource replay (trapMutateSeed (project));
        replay.shuffle (types);
        const auto extra = replay.nextFloat() < 0.68f;
        withExtra += extra ? 1 : 0;

        std::map<int, int> expected;

        // Integer division with a minimum of one: 11 eligible lanes give 3 mutations, and 2 still
        // give 1. It relies on at least one lane being eligible, as types[0] is read without a
        // check.
        for (size_t i = 0; i < std::max<size_t> (1, types.size() / 3); ++i)
            ++expected[types[i]];

        if (extra)
        {
            // The map starts a missing lane at 0, so a kick already picked in the first third ends
            // up at 2.
            ++expected[LaneType::Kick];
            ++expected[LaneType::Sub808];
        }

        const auto before = project;
        engine.mutate (project);

        // The count works only because every lane was given notes beforehand: mutating an empty
        // lane generates it and does not raise the variation number.
        for (const auto& track : before.tracks)
            EXPECT_EQ (requireTrack (project, track.type).variationId - track.variationId, expected[track.type]) << "seed " << seed << " lane " << track.type;

        // The counters stay: mutating again repeats the result.
        auto again = before;
        engine.mutate (again);
        EXPECT_EQ (again.mutationCounter, 0);

        for (size_t t = 0; t < project.tracks.size(); ++t)
            EXPECT_EQ (again.tracks[t].notes, project.tracks[t].notes) << "seed " << seed;
    }

    // Both outcomes of the extra draw must turn up among the 12 seeds, or one branch would go
    // untested.
    EXPECT_GT (withExtra, 0);
    EXPECT_LT (withExtra, 12);
}

// The hi-hat mutation rebuilds the lane: notes on the eighth pulse take one velocity draw each and keep
// their place; one more float decides the ghosted ending figure.
TEST (TrapEngine, HatMutationKeepsThePulseAndMayAddTheEndingFigure)
{
    TrapEngine engine;
    int figures = 0;

    for (int seed = 1; seed <= 16; ++seed)
    {
        auto project = makeTrapProject (0, seed, 1);
        engine.resolveStyleParams (project);
        auto& hat = requireTrack (project, LaneType::HiHat);
        hat.notes = notesAt ({ 0, 2, 4, 6 }, 42, 90);

        // The draws are repeated in the order of the mutation: four velocities first, then the
        // float for the figure. Each velocity moves by at most 9, so 90 ends between 81 and 99.
        RandomSource replay (trapMutateLaneSeed (project, LaneType::HiHat));
        std::vector<int> velocities;

        for (int i = 0; i < 4; ++i)
            velocities.push_back (std::clamp ((int) std::lround (90.0f + (replay.nextFloat() - 0.5f) * 18.0f), 1, 127));

        // The clamp keeps the chance of the figure between 0.5 * 0.52 = 0.26 and 1.4 * 0.52 =
        // 0.728, so it is neither certain nor ruled out for any profile.
        const auto v = std::clamp (trapCatalogueLaneProfile (project, LaneType::HiHat).mutationScale, 0.5f, 1.4f);
        const auto figure = v * 0.52f > replay.nextFloat();

        engine.mutateLane (project, LaneType::HiHat);
        const auto& after = requireTrack (project, LaneType::HiHat).notes;

        std::vector<NoteEvent> expected;

        for (int i = 0; i < 4; ++i)
            expected.push_back (note (2 * i, 42, velocities[(size_t) i]));

        if (figure)
        {
            ++figures;

            // Ticks 3360, 3420 and 3480 belong to step 14 at offsets 0, 60 and 120. Tick 3540 is
            // nearer to step 15 and is stored there at -60. The velocities climb 84, 92, 100, 108.
            for (int i = 0; i < 4; ++i)
                addNoteAtTick (expected, 44, 3360 + 60 * i, 84 + 8 * i, true, 1, 1);
        }

        EXPECT_EQ (after, expected) << "seed " << seed;
    }

    EXPECT_GT (figures, 0);
    EXPECT_LT (figures, 16);
}

TEST (TrapEngine, MutatingAnEmptyLaneGeneratesItWithTheLaneSeed)
{
    TrapEngine engine;
    auto project = makeTrapProject (2, 17, 2);
    engine.generate (project);
    auto& snare = requireTrack (project, LaneType::Snare);
    snare.notes.clear();
    const auto variation = snare.variationId;

    // The copy is taken after the lane was emptied, so both calls start from the same project and
    // the same lane seed.
    auto generated = project;
    engine.generateLane (generated, LaneType::Snare);
    engine.mutateLane (project, LaneType::Snare);

    EXPECT_FALSE (requireTrack (project, LaneType::Snare).notes.empty());
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes, requireTrack (generated, LaneType::Snare).notes);
    // Filling an empty lane does not count as a variation.
    EXPECT_EQ (requireTrack (project, LaneType::Snare).variationId, variation);
}

TEST (TrapEngine, ProtectedStepsSurviveManyMutations)
{
    TrapEngine engine;

    for (int seed = 1; seed <= 40; ++seed)
    {
        auto project = makeTrapProject (4, seed, 2);
        engine.resolveStyleParams (project);
        requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 3, 8, 16, 21, 24 }, 36);
        // The mutation counter changes along with the seed, so the 40 rounds use many different
        // random streams.
        project.mutationCounter = seed;
        engine.mutateLane (project, LaneType::Kick);

        const auto& kick = requireTrack (project, LaneType::Kick).notes;

        // The protected steps are 0 and 8 of each bar. Steps 3 and 21 are in the lane as hits that
        // may be lost.
        for (int step : { 0, 8, 16, 24 })
            EXPECT_TRUE (hasStep (kick, step)) << "seed " << seed << " step " << step;

        // Six notes go in, so one mutation may shrink the lane by one note at most.
        EXPECT_GE (kick.size(), 5u);
    }
}

// Every feature at its default: the groove amounts move a share of the way to their targets, the
// multipliers from their reset value 1.0.
TEST (TrapStyle, BlendsMoveTheGrooveAndTheMultipliersTowardTheirTargets)
{
    auto project = makeTrapProject (0);
    project.settings.swingPercent = 56.0f;
    project.settings.densityAmount = 0.5f;
    // The reset comes before the blend because the multipliers are expected to start from 1.0.
    project.resetStyleControls();

    const StyleLabProfile bare;
    applyTrapControlOverrides (bare, project);

    // How far a multiplier moves depends on what it controls. The Sub808 accent covers 85 % of the
    // way to 1.225 and lands on 1.19125, while the HatFX density covers 75 % of the way to 1.08
    // and lands on 1.06.
    const auto& m = project.styleControls.styleMultipliers;
    EXPECT_NEAR (project.settings.swingPercent, 55.7f, 1e-4f);
    EXPECT_NEAR (project.settings.densityAmount, 0.5f + (0.509f - 0.5f) * 0.75f, 1e-5f);
    EXPECT_NEAR (m[0], 1.0968f, 1e-5f); // HiHat density
    EXPECT_NEAR (m[18], 1.0f + (1.08f - 1.0f) * 0.75f, 1e-5f); // HatFX density
    EXPECT_NEAR (m[21], 1.0f + (1.225f - 1.0f) * 0.85f, 1e-5f); // Sub808 accent
    EXPECT_NEAR (m[2], 1.0f + (1.004f - 1.0f) * 0.75f, 1e-5f); // OpenHat density
    EXPECT_NEAR (m[25], 1.0f + (1.11f - 1.0f) * 0.8f, 1e-5f); // bounce
    EXPECT_NEAR (m[23], 1.0f + (1.135f - 1.0f) * 0.7f, 1e-5f); // low-end coupling

    // A second blend starts from what the first one left, swing 55.7 giving S = 5.7 / 14.
    applyTrapControlOverrides (bare, project);
    // The target moves as well as the start, since it is worked out from the current swing: 55.7 +
    // (54.82 - 55.7) * 0.3 = 55.436. Applying the overrides twice is therefore not the same as
    // applying them once.
    EXPECT_NEAR (project.settings.swingPercent, 55.7f + (54.82f - 55.7f) * 0.3f, 1e-3f);
}
