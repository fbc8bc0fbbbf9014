/*
 * Checks the rap engine's generation, variation and mutation by running them on small projects and
 * comparing the tracks left behind. Randomness is pinned through the seed functions: a test
 * derives the same seed from the project, replays the draws on its own source and so predicts
 * which lanes or notes change. That makes the order of draws part of what is tested, and an added
 * or moved draw in the engine breaks these tests even if the music stays plausible. Other tests
 * cover the limits: zero bars, disabled, locked or empty lanes, and notes outside their range.
 */
#include "RapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

namespace
{
    // Builds plain one-step notes in the order of the given steps, without sorting. Note that
    // makeNote takes the pitch before the step.
    std::vector<NoteEvent> notesAt (std::initializer_list<int> steps, int pitch = 36, int velocity = 90)
    {
        std::vector<NoteEvent> notes;

        for (auto step : steps)
            notes.push_back (makeNote (pitch, step, 1, velocity, 0, false));

        return notes;
    }

    // The lane types mutate may pick, as the style step leaves them.
    std::vector<int> eligibleTypes (const PatternProject& project)
    {
        // The style step works on a copy, so the project under test reaches mutate unresolved,
        // just as a caller would pass it.
        auto copy = project;
        RapEngine().resolveStyleParams (copy);
        std::vector<int> types;

        // Types are collected in track order. The shuffle that replays mutate's choice starts from
        // this order, so another order would predict other lanes.
        for (const auto& track : copy.tracks)
            if (track.enabled && ! track.locked)
                types.push_back (track.type);

        return types;
    }
} // namespace

TEST (RapEngine, SeedsWrapInUnsigned32BitArithmetic)
{
    auto project = makeRapProject (0, 1);
    // Two billion still fits a signed 32-bit int, but its multiples in the seed sums do not, so
    // the sums must be formed in unsigned arithmetic, where wrapping is defined.
    project.generationCounter = 2000000000;
    project.mutationCounter = 2000000000;

    // 1 + 19 * 2000000000 + 101 is 38000000102; taking away eight times 2^32 leaves 3640261734.
    EXPECT_EQ (rapGenerateSeed (project), 3640261734u);
    EXPECT_EQ (rapGenerateLaneSeed (project, LaneType::Kick), 1870458002u);
    EXPECT_EQ (rapMutateSeed (project), 1093205006u);
    EXPECT_EQ (rapMutateLaneSeed (project, LaneType::Sub808), 1647257167u);

    project = makeRapProject (0, 5);
    project.generationCounter = 3;
    project.mutationCounter = 2;
    // Small counters leave the terms readable without wrapping: seed 5, 3 * 19 = 57 and the
    // constant 101.
    EXPECT_EQ (rapGenerateSeed (project), 5u + 57u + 101u);
    EXPECT_EQ (rapGenerateLaneSeed (project, 2), 34u + 93u + 5u + 77u);
    // 422 is 2 * 211, from the mutation counter; the generation counter of 3 adds nothing here.
    EXPECT_EQ (rapMutateSeed (project), 5u + 422u + 13u);
    EXPECT_EQ (rapMutateLaneSeed (project, 2), 298u + 5u + 118u);
}

// Generation repeats for equal seed and counters. The next count moves the pattern on, except for the
// lanes that a substyle shaper rewrites from the seed alone (ids 0 to 3: hats, kick, snare).
TEST (RapEngine, GenerateIsRepeatableAndMovesOnWithTheCounter)
{
    RapEngine engine;

    for (int index = 0; index < 7; ++index)
    {
        const auto start = makeRapProject (index, 4242, 4);
        // Both runs start from copies of one project, so equal results show that the first run
        // left nothing in the shared engine that affects the second.
        auto first = start;
        auto second = start;
        engine.generate (first);
        engine.generate (second);

        // Both counters move while the seed stays, so a lane that depends on the seed alone must
        // come out the same.
        auto later = start;
        later.generationCounter = 1;
        later.mutationCounter = 5;
        engine.generate (later);

        bool anyDifference = false;

        for (size_t t = 0; t < first.tracks.size(); ++t)
        {
            EXPECT_EQ (first.tracks[t].notes, second.tracks[t].notes) << nameOf (index);
            anyDifference = anyDifference || first.tracks[t].notes != later.tracks[t].notes;
        }

        // For the shaped substyles the three rewritten lanes must match exactly, and nothing is
        // asked of their other lanes. For the rest, one differing lane is enough.
        if (rapSubstyleProfile (index).id <= 3)
        {
            for (int type : { LaneType::HiHat, LaneType::Kick, LaneType::Snare })
                EXPECT_EQ (requireTrack (first, type).notes, requireTrack (later, type).notes) << nameOf (index) << " lane " << type;
        }
        else
        {
            EXPECT_TRUE (anyDifference) << nameOf (index);
        }

        const auto& kick = requireTrack (first, LaneType::Kick);
        EXPECT_EQ (kick.subProfile, rapSubstyleProfile (index).name);
        // A full generation raises the template id by one, measured against the untouched start,
        // and leaves the variation count at zero.
        EXPECT_EQ (kick.templateId, requireTrack (start, LaneType::Kick).templateId + 1);
        EXPECT_EQ (kick.variationId, 0);
        EXPECT_TRUE (kick.hasPerformanceBase);
        // The base is a snapshot of the finished notes, not of an earlier pass.
        EXPECT_EQ (kick.baseNotes, kick.notes);
    }
}

TEST (RapEngine, NoBarsMeansOneBar)
{
    auto project = makeRapProject (0, 7, 0);
    RapEngine().generate (project);

    for (const auto& track : project.tracks)
        for (const auto& note : track.notes)
            EXPECT_TRUE (note.step >= 0 && note.step < 16) << laneKindName (track.type);

    // Steps 0 to 15 would also hold for empty lanes; the backbeat on step 4 shows that a bar was
    // really written.
    EXPECT_TRUE (hasStep (requireTrack (project, LaneType::Snare).notes, 4));
}

// The base pass leaves the hat-effects lane alone; the later passes humanise, clamp and sort it.
TEST (RapEngine, TheHatEffectsLaneIsKeptAndFinished)
{
    RapEngine engine;
    const auto& record = rapSubstyleProfile (4); // RussianRap: no shaper
    auto project = makeRapProject (4, 11, 2);
    auto& fx = requireTrack (project, LaneType::HatFX);
    fx.enabled = true;
    // Chosen to need finishing: velocity 150 is above 127, and step 40 lies past the 32 steps of
    // two bars.
    fx.notes = notesAt ({ 2, 9, 40 }, 44, 150);

    RandomSource rng (5);
    engine.generateBaseLane (project, fx, record, { 0, 2 }, rng);
    EXPECT_EQ (fx.notes.size(), 3u);

    // Humanising comes before finalising, so that whatever it shifts still passes through the
    // clamp and the sort.
    engine.humaniseLanes (project, record, rng, { LaneType::HatFX });
    engine.finaliseLanes (project, record, { LaneType::HatFX });

    const auto& after = requireTrack (project, LaneType::HatFX).notes;
    // Asserted rather than expected, because the next line indexes the third note. Two bars end at
    // step 2 * 16 - 1 = 31, and after sorting the clamped note is still last.
    ASSERT_EQ (after.size(), 3u);
    EXPECT_EQ (after[2].step, 31); // clamped into two bars

    for (const auto& note : after)
    {
        EXPECT_LE (note.velocity, 127);
        // The notes started with offset 0, so this range is the whole shift the passes may add.
        EXPECT_TRUE (note.microOffset >= -4 && note.microOffset <= 6);
    }
}

TEST (RapEngine, ADisabledLaneIsOnlyCleared)
{
    auto project = makeRapProject (0, 3);
    auto& kick = requireTrack (project, LaneType::Kick);
    kick.enabled = false;
    kick.notes = notesAt ({ 0, 8 });
    // A marker: a base pass that went on past clearing the notes could overwrite the role.
    kick.laneRole = "keep me";

    RandomSource rng (1);
    RapEngine().generateBaseLane (project, kick, rapSubstyleProfile (0), { 0, 2 }, rng);

    EXPECT_TRUE (kick.notes.empty());
    EXPECT_EQ (kick.laneRole, "keep me");
}

// 20 * 0.35f is 7 in single precision (6.99999988 in double).
TEST (RapEngine, VariationKeepCountIsSinglePrecisionAndBounded)
{
    struct Case
    {
        int oldCount, newCount;
        float factor;
        int expected;
    };

    // The count is old * 0.35 * factor, cut to a whole number and capped by the new count. 10
    // gives 3.5 and so 3; factor 1.35 gives 4.725 and so 4; with two new notes that 4 becomes 2;
    // and 2 old notes give 0.7, so none is kept.
    for (const auto& c : { Case { 10, 12, 1.0f, 3 }, Case { 10, 12, 1.35f, 4 }, Case { 10, 2, 1.35f, 2 }, Case { 2, 5, 1.0f, 0 }, Case { 20, 20, 1.0f, 7 } })
        EXPECT_EQ (rapVariationKeepCount (c.oldCount, c.newCount, c.factor), c.expected) << c.oldCount << " x " << c.factor;
}

TEST (RapEngine, RegenerateVariationCountsAndCapsTheDepth)
{
    RapEngine engine;
    auto project = makeRapProject (0, 21, 2);
    engine.generate (project);

    auto& kick = requireTrack (project, LaneType::Kick);
    // Close enough to the limit that the next increase would pass 1.0, so the test sees the cap
    // and not the size of the step.
    kick.mutationDepth = 0.97f;
    // Copied before the call, since kick refers to the live track and would show the new count
    // afterwards.
    const auto variation = kick.variationId;

    engine.regenerateLaneVariation (project, LaneType::Kick);

    const auto& after = requireTrack (project, LaneType::Kick);
    EXPECT_EQ (after.variationId, variation + 1);
    EXPECT_FLOAT_EQ (after.mutationDepth, 1.0f);
    EXPECT_FALSE (after.notes.empty());

    // A locked lane is left alone.
    requireTrack (project, LaneType::Snare).locked = true;
    // A copy of the whole track, not a reference; comparing a reference with the same track would
    // pass whatever the engine did.
    const auto snare = requireTrack (project, LaneType::Snare);
    engine.regenerateLaneVariation (project, LaneType::Snare);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes, snare.notes);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).variationId, snare.variationId);
}

TEST (RapEngine, MutateChangesAThirdOfTheEligibleLanesInShuffledOrder)
{
    const std::vector<int> lanes { LaneType::HiHat, LaneType::Snare, LaneType::Kick, LaneType::Perc, LaneType::GhostKick, LaneType::ClapGhost };

    // With integer division 4 / 3 gives one lane and 6 / 3 gives two, so both a rounded-down and
    // an exact third are covered.
    for (size_t eligible : { 4u, 6u })
    {
        auto project = makeRapProject (0, 77, 2);

        for (auto& track : project.tracks)
        {
            // True when the type is among the first `eligible` entries of the list; all other
            // tracks are locked. Each track gets notes, because mutating an empty lane generates
            // it instead and leaves its variation count alone.
            const auto pick = std::find (lanes.begin(), lanes.begin() + (std::ptrdiff_t) eligible, track.type) != lanes.begin() + (std::ptrdiff_t) eligible;
            track.locked = ! pick;
            track.notes = notesAt ({ 1, 3, 6, 9 }, track.type + 30);
        }

        auto types = eligibleTypes (project);
        ASSERT_EQ (types.size(), eligible);

        // The seed has to be taken before mutate runs, which raises the mutation counter the seed
        // is built from.
        RandomSource order (rapMutateSeed (project));
        order.shuffle (types);
        const auto count = std::max<size_t> (1, eligible / 3);

        RapEngine().mutate (project);

        EXPECT_EQ (project.mutationCounter, 1);

        for (size_t i = 0; i < types.size(); ++i)
        {
            const auto& track = requireTrack (project, types[i]);
            // After the shuffle the first `count` types are the ones changed, so the position in
            // the list predicts both values, and the remaining lanes must show no trace.
            EXPECT_EQ (track.variationId, i < count ? 1 : 0) << eligible << " lane " << types[i];
            EXPECT_FLOAT_EQ (track.mutationDepth, i < count ? 0.12f : 0.0f);
        }
    }
}

TEST (RapEngine, MutateWithNoEligibleLaneChangesNothing)
{
    auto project = makeRapProject (0, 5);

    for (auto& track : project.tracks)
    {
        track.locked = true;
        track.notes = notesAt ({ 2, 5 });
    }

    const auto before = project.tracks;
    RapEngine().mutate (project);

    // The counter rises only with a real mutation, so a call that finds no lane does not alter the
    // seed of the next one.
    EXPECT_EQ (project.mutationCounter, 0);

    for (size_t t = 0; t < before.size(); ++t)
        EXPECT_EQ (project.tracks[t].notes, before[t].notes);
}

// The draws of one lane mutation: the drop test draws its float even when every note is a backbone
// note (and then nothing more), the shift draws an index but no offset for a backbone note, and the
// velocity change draws an index and an offset.
TEST (RapEngine, MutateLaneDrawOrderOnABackboneOnlyLane)
{
    int velocityChanges = 0;

    // Each counter value gives another seed, so the forty runs take different branches through the
    // same draw order.
    for (int counter = 0; counter < 40; ++counter)
    {
        auto project = makeRapProject (0, 31);
        project.mutationCounter = counter;
        requireTrack (project, LaneType::Kick).notes = notesAt ({ 0, 8, 16, 24 });

        RapEngine engine;
        engine.mutateLane (project, LaneType::Kick);

        auto expected = notesAt ({ 0, 8, 16, 24 });
        // The scale is held to 0.55..1.4, which puts the shift chance between 0.341 and 0.868 and
        // the velocity chance between 0.374 and 0.952.
        const auto c = rapClamp (rapCatalogueLaneProfile (project, LaneType::Kick).mutationScale, 0.55f, 1.4f);
        // Computed after mutateLane has run, so the replay also relies on that call leaving the
        // seed and the mutation counter as they were.
        RandomSource replay (rapMutateLaneSeed (project, LaneType::Kick));
        replay.nextFloat(); // drop: nothing to drop

        if (replay.chance (c * 0.62f))
            replay.nextIndex (4); // shift: a backbone note stays

        if (replay.chance (c * 0.68f))
        {
            // The index is drawn before the offset; swapping the two would pick another note and
            // another amount.
            auto& note = expected[(size_t) replay.nextIndex (4)];
            note.velocity = rapClampInt (note.velocity + replay.nextInt (-8, 8), 1, 127);
            ++velocityChanges;
        }

        const auto& kick = requireTrack (project, LaneType::Kick);
        EXPECT_EQ (kick.notes, expected) << "counter " << counter;
        // The variation counts even when neither chance came up and the notes are unchanged.
        EXPECT_EQ (kick.variationId, 1);
    }

    // Guards the replay itself: without enough velocity changes, the comparisons above would
    // mostly match untouched notes.
    EXPECT_GT (velocityChanges, 5);
}

TEST (RapEngine, MutateLaneOnAnEmptyLaneGeneratesIt)
{
    auto project = makeRapProject (0, 9);
    auto& kick = requireTrack (project, LaneType::Kick);
    kick.notes.clear();
    kick.variationId = 4;

    // Copied while the lane is still empty, so both calls see the same seed, counters and lane
    // state.
    auto generated = project;
    RapEngine engine;
    engine.mutateLane (project, LaneType::Kick);
    engine.generateLane (generated, LaneType::Kick);

    EXPECT_FALSE (requireTrack (project, LaneType::Kick).notes.empty());
    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes, requireTrack (generated, LaneType::Kick).notes);
    // The fallback counts as a generation and not as a mutation: neither the variation count nor
    // the depth moves.
    EXPECT_EQ (requireTrack (project, LaneType::Kick).variationId, 4);
    EXPECT_FLOAT_EQ (requireTrack (project, LaneType::Kick).mutationDepth, 0.0f);
}

// The 808 line is written into the edit list too, so a piano-roll edit made after a generation starts
// from the new line and not from the one an earlier edit left behind.
TEST (RapEngine, The808LineSurvivesALaterPianoRollEdit)
{
    auto project = makeRapProject (1, 5, 4); // WestCoast always writes an 808 line
    project.settings.densityAmount = 1.0f;
    auto& sub = requireTrack (project, LaneType::Sub808);
    // Stands for an earlier edit, held in both lists. If generation rewrote the plain notes alone,
    // the stale note on step 3 would return with the next edit.
    sub.sub808Notes = { toSub808Note (makeNote (30, 3, 1, 80, 0, false)) };
    sub.notes = toNoteEvents (sub.sub808Notes);

    RapEngine().generate (project);

    const auto line = requireTrack (project, LaneType::Sub808).notes;
    ASSERT_FALSE (line.empty());
    EXPECT_EQ (requireTrack (project, LaneType::Sub808).sub808Notes, toSub808Notes (line));
    EXPECT_EQ (requireTrack (project, LaneType::Sub808).baseNotes, line);

    // The piano roll edits the lane's 808 list and writes it back.
    auto edit = sub808NotesOfTrack (requireTrack (project, LaneType::Sub808));
    // Step 63 is the last of four bars, so the added note sorts to the end and the loop below can
    // pair old and new notes by index.
    auto added = toSub808Note (makeNote (line.front().pitch, 63, 1, 70, 0, false));
    edit.push_back (added);
    project.setSub808Notes (LaneType::Sub808, edit);

    const auto& after = requireTrack (project, LaneType::Sub808).notes;
    ASSERT_EQ (after.size(), line.size() + 1);

    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_EQ (after[i].step, line[i].step);

    EXPECT_EQ (after.back().step, 63);
}
