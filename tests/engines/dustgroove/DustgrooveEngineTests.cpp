/*
 * Drives the engine's entry points on whole projects: full generation, generation of one lane,
 * variation and mutation. They share state kept in the project, namely lock and enabled flags, the
 * generation and mutation counters, and a variation count per lane that generation resets and
 * variation or mutation raises. The tests set these fields or lane notes beforehand, make one or
 * more calls and check which lanes changed and which were left alone. The lookup, anchor and merge
 * helpers are tested on their own with short note lists.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dsg;

namespace
{
    PatternProject projectOf (int substyleIndex, int bars, int seed = 1)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.seed = seed;
        return project;
    }

    // Returns a reference into the project, so edits made through it are what the engine sees. The
    // lane type must exist in the project.
    LaneTrack& lane (PatternProject& project, int type)
    {
        auto* track = findLaneTrack (project, type);
        EXPECT_NE (track, nullptr);
        return *track;
    }

    // The notes share velocity 90, no timing offset and no ghost flag, so within a list they
    // differ only by step.
    std::vector<NoteEvent> someNotes (int pitch, std::initializer_list<int> steps)
    {
        std::vector<NoteEvent> notes;

        for (auto step : steps)
            notes.push_back (makeLaneNote (pitch, step, 90, 0, false));

        return notes;
    }
} // namespace

TEST (DustgrooveEngine, LookupsAndAnchors)
{
    auto project = makeDefaultPatternProject();
    EXPECT_EQ (findLaneTrack (project, LaneType::Kick)->type, LaneType::Kick);
    EXPECT_EQ (findLaneTrack (project, 42), nullptr);

    const auto notes = someNotes (36, { 0, 5 });
    EXPECT_TRUE (laneHasStep (notes, 5));
    EXPECT_FALSE (laneHasStep (notes, 4));

    EXPECT_TRUE (isDustgrooveAnchorStep (LaneType::Snare, 12));
    EXPECT_TRUE (isDustgrooveAnchorStep (LaneType::ClapGhost, 4));
    // Anchors are not wrapped into the bar for negative steps: -12 would be position 4 after
    // wrapping, and -8 below would be position 8, yet neither counts. The hi-hat accepts -4, which
    // is still a multiple of four.
    EXPECT_FALSE (isDustgrooveAnchorStep (LaneType::Snare, -12));
    EXPECT_TRUE (isDustgrooveAnchorStep (LaneType::GhostKick, 8));
    EXPECT_FALSE (isDustgrooveAnchorStep (LaneType::Kick, -8));
    EXPECT_TRUE (isDustgrooveAnchorStep (LaneType::HiHat, -4));
    EXPECT_FALSE (isDustgrooveAnchorStep (LaneType::HiHat, 6));
    EXPECT_FALSE (isDustgrooveAnchorStep (LaneType::Ride, 0));

    for (int type = 0; type < laneTypeCount; ++type)
    {
        // The types are given as plain numbers, so renumbering the lane types would show up here.
        EXPECT_EQ (isDustgrooveMetalLane (type), type == 0 || type == 1 || type == 6 || type == 7 || type == 8) << type;
    }

    EXPECT_EQ (dustgrooveLaneNote (LaneType::Ride, 1), 51);
    // The second argument is a fallback for a type without a note of its own. Type 99 returns it,
    // while the ride above ignores it.
    EXPECT_EQ (dustgrooveLaneNote (99, 42), 42);
}

TEST (DustgrooveEngine, GenerateIsRepeatableAndStampsEveryUnlockedLane)
{
    DustgrooveEngine engine;
    auto project = projectOf (3, 4, 777); // DustgrooveGold, id 5
    auto& sub = lane (project, LaneType::Sub808);
    sub.sub808Notes = { Sub808NoteEvent {} };
    lane (project, LaneType::Perc).notes = someNotes (50, { 3 });
    lane (project, LaneType::Ride).notes = someNotes (51, { 2 }); // disabled by the substyle

    // Copied before the first run, so both runs start with the same seed, counters and notes. A
    // copy taken afterwards would carry stamped lanes into the second run.
    auto again = project;
    engine.generate (project);
    engine.generate (again);

    for (size_t i = 0; i < project.tracks.size(); ++i)
    {
        EXPECT_EQ (project.tracks[i].notes, again.tracks[i].notes) << i;
    }

    EXPECT_EQ (project.phraseLengthBars, 4);
    EXPECT_TRUE (project.phraseRoleSummary.startsWith ("statement|"));
    EXPECT_TRUE (project.phraseRoleSummary.endsWith ("|ending"));

    for (const auto& track : project.tracks)
    {
        // The template number uses the profile's id, 5, and not its index, 3. Lane type 1, for
        // example, gets 500 + 7 = 507.
        EXPECT_EQ (track.templateId, 5 * 100 + track.type * 7);
        EXPECT_EQ (track.variationId, 0);
        EXPECT_EQ (track.subProfile, "DustgrooveGold");
        EXPECT_EQ (track.laneRole, dustgrooveLaneRoleTag (track.type));
        EXPECT_TRUE (track.hasPerformanceBase);
    }

    EXPECT_FALSE (lane (project, LaneType::Ride).enabled);
    EXPECT_TRUE (lane (project, LaneType::Ride).notes.empty()); // cleared and stamped all the same
    EXPECT_FALSE (lane (project, LaneType::Kick).notes.empty());
    EXPECT_FALSE (lane (project, LaneType::HiHat).notes.empty());
    EXPECT_FALSE (lane (project, LaneType::Snare).notes.empty());
    // The 808 notes are a separate list, and the event placed there before generation is still
    // present afterwards.
    EXPECT_EQ (lane (project, LaneType::Sub808).sub808Notes.size(), 1u);
    // The performance base is a copy of the finished notes, so it must be taken after the last
    // pass that changes them.
    EXPECT_EQ (lane (project, LaneType::Snare).baseNotes, lane (project, LaneType::Snare).notes);
}

TEST (DustgrooveEngine, LockedLanesAreNeitherRegeneratedNorStamped)
{
    DustgrooveEngine engine;
    auto project = projectOf (0, 2);
    auto& snare = lane (project, LaneType::Snare);
    snare.locked = true;
    // Step 13 is no backbeat and would hardly survive a regeneration unchanged, while the missing
    // 12, 20 and 28 leave room for the repairs to add something.
    snare.notes = someNotes (38, { 4, 13 });
    snare.templateId = 3;
    snare.variationId = 9;
    // This is a copy, not a reference, so it keeps the original notes while the engine works on
    // the project.
    const auto before = snare;

    // Only the backbeat repairs of the shaping and finalisation passes reach a locked snare: it keeps its own notes and
    // gains at most missing backbeats.
    const auto keepsItsNotesPlusBackbeats = [&before] (const std::vector<NoteEvent>& notes)
    {
        for (const auto& n : before.notes)
            EXPECT_TRUE (std::find (notes.begin(), notes.end(), n) != notes.end()) << n.step;

        for (const auto& n : notes)
            EXPECT_TRUE (std::find (before.notes.begin(), before.notes.end(), n) != before.notes.end() || n.step % 16 == 4 || n.step % 16 == 12) << n.step;
    };

    engine.generate (project);
    const auto& after = lane (project, LaneType::Snare);
    keepsItsNotesPlusBackbeats (after.notes);
    EXPECT_EQ (after.templateId, 3);
    EXPECT_EQ (after.variationId, 9);
    EXPECT_FALSE (after.hasPerformanceBase);

    // The three single-lane calls must respect the lock as well. They run one after another on the
    // same project, so a change made by any of them would show in the check that follows.
    engine.generateLane (project, LaneType::Snare);
    engine.regenerateLaneVariation (project, LaneType::Snare);
    engine.mutateLane (project, LaneType::Snare);
    keepsItsNotesPlusBackbeats (lane (project, LaneType::Snare).notes);
    EXPECT_EQ (lane (project, LaneType::Snare).variationId, 9);
}

TEST (DustgrooveEngine, GenerateLaneStampsTheLaneAndRefreshesItsCompanion)
{
    DustgrooveEngine engine;
    auto project = projectOf (1, 4, 99);
    engine.generate (project);

    auto& ghost = lane (project, LaneType::GhostKick);
    // The values 4 and 6 are markers. Generating the kick resets its own count to 0, while the
    // ghost kick, its companion, is refreshed without its count being touched.
    ghost.variationId = 4;
    lane (project, LaneType::Kick).variationId = 6;

    // Both copies have the same generation counter, so calling generateLane on either must give
    // the same kick.
    auto sameCounter = project;
    engine.generateLane (project, LaneType::Kick);
    engine.generateLane (sameCounter, LaneType::Kick);
    EXPECT_EQ (lane (project, LaneType::Kick).notes, lane (sameCounter, LaneType::Kick).notes);
    EXPECT_EQ (lane (project, LaneType::Kick).variationId, 0);
    EXPECT_EQ (lane (project, LaneType::GhostKick).variationId, 4);

    // The seed reads the generation counter.
    auto nextCounter = project;
    // Raising the counter by one is enough to change the seed of the lane and with it the notes.
    // Whoever wants a new result from generateLane has to advance the counter first.
    nextCounter.generationCounter += 1;
    engine.generateLane (nextCounter, LaneType::Kick);
    EXPECT_NE (lane (nextCounter, LaneType::Kick).notes, lane (project, LaneType::Kick).notes);

    // A missing lane type changes nothing.
    auto noRide = project;
    noRide.tracks.erase (std::remove_if (noRide.tracks.begin(), noRide.tracks.end(), [] (const LaneTrack& t)
                                         { return t.type == LaneType::Ride; }),
                         noRide.tracks.end());
    const auto copy = noRide;
    engine.generateLane (noRide, LaneType::Ride);
    engine.regenerateLaneVariation (noRide, LaneType::Ride);
    EXPECT_EQ (noRide.phraseRoleSummary, copy.phraseRoleSummary);
}

TEST (DustgrooveEngine, VariationsKeepTheirCountersAndSkipDisabledCompanions)
{
    // RussianUnderground switches the open hat off, so the hi-hat's companion is left alone.
    DustgrooveEngine engine;
    auto project = projectOf (4, 4, 31);
    // With no old notes there is nothing to keep, and the variation must still leave a filled
    // lane.
    lane (project, LaneType::HiHat).notes.clear();
    auto& openHat = lane (project, LaneType::OpenHat);
    // The open hat may still be enabled at this point, because the engine applies the substyle's
    // flags during the call. The check for a disabled companion therefore has to come after that
    // step; otherwise this count would rise to 6.
    openHat.variationId = 5;
    openHat.notes = someNotes (46, { 7 });

    engine.regenerateLaneVariation (project, LaneType::HiHat);
    const auto& hat = lane (project, LaneType::HiHat);
    EXPECT_EQ (hat.variationId, 1);
    EXPECT_FLOAT_EQ (hat.mutationDepth, 0.08f);
    EXPECT_EQ (hat.subProfile, "RussianUnderground");
    EXPECT_FALSE (hat.notes.empty());
    EXPECT_FALSE (lane (project, LaneType::OpenHat).enabled);
    EXPECT_EQ (lane (project, LaneType::OpenHat).variationId, 5);
    // Not regenerated: it gains nothing, though the finalisation still silences it in bars where
    // the plan switches the open hat off.
    EXPECT_LE (lane (project, LaneType::OpenHat).notes.size(), 1u);

    // An enabled companion is merged and counted.
    lane (project, LaneType::GhostKick).variationId = 2;
    // Kick and ghost kick are both enabled in this substyle, so one call raises both counts: the
    // companion from 2 to 3 and the kick from 0 to 1.
    engine.regenerateLaneVariation (project, LaneType::Kick);
    EXPECT_EQ (lane (project, LaneType::GhostKick).variationId, 3);
    EXPECT_EQ (lane (project, LaneType::Kick).variationId, 1);
}

TEST (DustgrooveEngine, MergeKeepsAnchorsAndDrawsAsWritten)
{
    // Steps 4, 12 and 20 are old anchors, 4 and 28 new ones, since 20 and 28 are positions 4 and
    // 12 of the second bar. That leaves 9 and 30 as the new notes that need a draw, which makes
    // six draws in all. Step 4 is in both lists and must appear once.
    const auto oldNotes = someNotes (38, { 4, 6, 12, 20 });
    const auto newNotes = someNotes (38, { 4, 9, 28, 30 });

    // Keep factor 0: every anchor step of both lists stands; one draw per old note and per new
    // non-anchor note.
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        RecordingRandomSource rng (seed);
        const auto merged = mergeLaneVariation (LaneType::Snare, oldNotes, newNotes, 0.0f, rng);
        EXPECT_EQ (rng.drawCount(), 4u + 2u);

        for (int step : { 4, 12, 28 })
        {
            EXPECT_TRUE (laneHasStep (merged, step)) << step;
        }

        EXPECT_TRUE (std::is_sorted (merged.begin(), merged.end(), [] (const NoteEvent& a, const NoteEvent& b)
                                     { return a.step < b.step; }));
        EXPECT_EQ (std::count_if (merged.begin(), merged.end(), [] (const NoteEvent& n)
                                  { return n.step == 4; }),
                   1);
    }

    RecordingRandomSource none (1);
    // An empty old list returns the new notes whole, whatever the keep factor, and takes no draw.
    EXPECT_EQ (mergeLaneVariation (LaneType::Kick, {}, newNotes, 0.5f, none), newNotes);
    EXPECT_EQ (none.drawCount(), 0u);

    // The survival rates of non-anchor notes at keep factor 0: 0.2 for old notes, 0.12 for new ones.
    int oldKept = 0, newKept = 0;
    constexpr int trials = 4000;
    // One generator runs through all trials, so each merge sees fresh numbers, while the fixed
    // seed keeps the totals the same from run to run.
    RandomSource rng (5);

    for (int i = 0; i < trials; ++i)
    {
        // Steps 1 and 2 are no anchors and do not collide, so each note's survival can be counted
        // separately.
        const auto merged = mergeLaneVariation (LaneType::Perc, someNotes (50, { 1 }), someNotes (50, { 2 }), 0.0f, rng);
        oldKept += laneHasStep (merged, 1) ? 1 : 0;
        newKept += laneHasStep (merged, 2) ? 1 : 0;
    }

    // With 4000 trials the standard deviation is about 0.006 for a rate of 0.2 and 0.005 for 0.12,
    // so both tolerances are roughly four deviations wide.
    EXPECT_NEAR ((float) oldKept / trials, 0.2f, 0.025f);
    EXPECT_NEAR ((float) newKept / trials, 0.12f, 0.02f);
}

TEST (DustgrooveEngine, MutateEditsAThirdOfTheCandidateLanes)
{
    DustgrooveEngine engine;

    struct Case
    {
        int substyleIndex;
        int candidates;
        int mutatedLanes;
    };

    // A third of seven candidates rounds down to two and a third of three is one, while a single
    // candidate still gets one mutation instead of none. LofiRap mutates only one of its seven.
    const Case cases[] { { 0, 1, 1 }, { 0, 3, 1 }, { 0, 7, 2 }, { 5, 7, 1 } };
    const int types[] { LaneType::HiHat, LaneType::OpenHat, LaneType::Snare, LaneType::ClapGhost, LaneType::Kick, LaneType::GhostKick, LaneType::Perc };

    for (const auto& c : cases)
    {
        // The style step sets the enabled flags from the substyle (all seven lanes below are on in
        // Classic and LofiRap); locks pick the candidates.
        auto project = projectOf (c.substyleIndex, 2, 55);

        for (auto& track : project.tracks)
            track.locked = true;

        for (int i = 0; i < c.candidates; ++i)
        {
            auto& track = lane (project, types[i]);
            track.locked = false;
            // Candidates need notes: mutateLane regenerates an empty lane and leaves the counters
            // alone, as the last test shows.
            track.notes = someNotes (dustgrooveLaneNote (track.type, 36), { 0, 6, 12, 22 });
        }

        engine.mutate (project);
        // The counter rises once for each mutated lane and once more for the pass as a whole, so
        // two lanes in Classic leave it at 3.
        EXPECT_EQ (project.mutationCounter, c.mutatedLanes + 1) << c.candidates;

        int changed = 0;

        for (const auto& track : project.tracks)
            changed += track.variationId > 0 ? 1 : 0;

        EXPECT_EQ (changed, c.mutatedLanes);
        EXPECT_EQ (project.phraseLengthBars, 2);
        EXPECT_EQ (project.phraseRoleSummary, "statement|ending");
    }

    // Nothing to mutate: no counter moves.
    auto idle = projectOf (0, 2);

    for (auto& track : idle.tracks)
        track.locked = true;

    // With every lane locked, even the step for the whole pass is left out, and the counter stays
    // at 0.
    engine.mutate (idle);
    EXPECT_EQ (idle.mutationCounter, 0);
}

TEST (DustgrooveEngine, MutateLaneRegeneratesEmptyLanesAndStaysInsideThePattern)
{
    DustgrooveEngine engine;
    auto project = projectOf (4, 2, 8);
    // An empty lane has nothing to edit, so this call generates it instead. That is why the
    // mutation counter and the lane's variation count both stay at 0.
    engine.mutateLane (project, LaneType::Snare);
    EXPECT_EQ (project.mutationCounter, 0);
    EXPECT_FALSE (lane (project, LaneType::Snare).notes.empty());
    EXPECT_EQ (lane (project, LaneType::Snare).variationId, 0);

    // Many mutations of lanes whose notes sit at the pattern's edges never leave the pattern.
    lane (project, LaneType::Perc).notes = someNotes (50, { 0, 1, 30, 31 });
    lane (project, LaneType::HiHat).notes = someNotes (42, { 0, 1, 30, 31 });

    // Even rounds edit the percussion and odd rounds the hi-hat, 100 times each. The notes carry
    // over from round to round, so small shifts can add up, and two bars leave 0 to 31 as the
    // valid steps.
    for (int i = 0; i < 200; ++i)
    {
        engine.mutateLane (project, i % 2 == 0 ? LaneType::Perc : LaneType::HiHat);

        for (const auto& n : lane (project, i % 2 == 0 ? LaneType::Perc : LaneType::HiHat).notes)
        {
            ASSERT_TRUE (n.step >= 0 && n.step <= 31) << n.step;
            ASSERT_TRUE (n.velocity >= 1 && n.velocity <= 127);
        }
    }
}
