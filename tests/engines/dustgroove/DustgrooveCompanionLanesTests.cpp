/*
 * Tests the Dustgroove lanes that are derived from others or fill in around them: claps from the
 * snare, ghost kicks from the kick, open hats from the hat, and percussion on a grid of its own.
 * The lane generators are called directly with hand-made source lanes, and generateCompanionLanes
 * is then run as a whole for clearing, crashes and the closing thinning. Several tests raise a
 * scale in a copied profile until the chance reaches its ceiling, which gives the replay a known
 * limit to compare draws with. The reference summaries are checked separately on small
 * hand-computed bars.
 */
#include "DustgrooveTestSupport.h"
#include "engines/dustgroove/DustgrooveCompanionLanes.h"
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <gtest/gtest.h>

using namespace dsg;

// The generators are checked against a replay of their draws on a twin generator: a draw taken out of
// order, or one too many or too few, changes the outputs each note receives and the recorded sequence.

namespace
{
    // Used both for the profile lookup and for the project's substyle setting; the two have to
    // name the same substyle within a test.
    constexpr int dustyIndex = 1;
    constexpr int classicIndex = 0;
    constexpr int lofiIndex = 5;

    // A free-standing lane outside any project, for the generators that take their source and
    // target lanes as arguments.
    LaneTrack laneOf (int type, std::vector<NoteEvent> notes = {})
    {
        LaneTrack lane;
        lane.type = type;
        lane.notes = std::move (notes);
        return lane;
    }

    // Step comes first here, while makeLaneNote wants the pitch first.
    NoteEvent hit (int step, int pitch, int micro = 0, bool ghost = false, int velocity = 100)
    {
        return makeLaneNote (pitch, step, velocity, micro, ghost);
    }

    PatternProject projectOf (int substyleIndex, int bars, float density = 0.5f)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.densityAmount = density;
        return project;
    }

    std::vector<NoteEvent> notesWithSteps (int pitch, std::initializer_list<int> steps)
    {
        std::vector<NoteEvent> notes;

        for (auto step : steps)
            notes.push_back (hit (step, pitch));

        return notes;
    }

    // Place within a bar of 16 steps: step 27 is position 11 of bar 1.
    int position (const NoteEvent& n) { return n.step % 16; }
} // namespace

TEST (DustgrooveCompanionLanes, ClapLayerDrawsItsTemplateFirstThenChanceVelocityAndDelayPerSnareHit)
{
    // A copy, not a reference as in other tests, because the next line changes it.
    auto profile = dustgrooveSubstyleProfile (dustyIndex);
    profile.clapLayerScale = 10.0f; // every snare hit gets its clap (the chance clamps to 1)
    // Covers a late hit, an early ghost hit and a hit in the second bar.
    const auto snare = laneOf (LaneType::Snare, { hit (4, 38, 5), hit (12, 38, -3, true), hit (20, 38) });
    // The old note at step 9 matches no snare hit, so it must disappear. The lane is also reused
    // for all seeds, so each run has to replace the result of the one before.
    auto clap = laneOf (LaneType::ClapGhost, { hit (9, 39) });
    const StyleControls controls;
    const DustgroovePhrasePlan plan { phraseStatement, phraseEnding };

    for (std::uint32_t seed : { 3u, 77u, 4242u })
    {
        RecordingRandomSource rng (seed), twin (seed);
        generateDustgrooveClapGhostLane (clap, snare, profile, controls, plan, rng);

        // Called for its draws alone; the chosen template is not needed. Without this call the
        // twin would lag behind for all following notes.
        chooseDustgrooveFeelTemplate (profile.id, 0.5f, twin);
        // The floors keep the range usable for small profile values: a clapMicroMax of 3 gives 2
        // to 4, and 10 gives 5 to 10. The lower end cannot pass the upper one.
        const auto m1 = std::max (2, profile.clapMicroMax / 2), m2 = std::max (4, profile.clapMicroMax);
        // Stops the test here on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ (clap.notes.size(), snare.notes.size());

        for (size_t i = 0; i < snare.notes.size(); ++i)
        {
            // The chance draw is spent although a chance of 1 lets each hit through.
            twin.nextFloat();
            const auto velocity = twin.nextInt (profile.clapVelocity.min, profile.clapVelocity.max);
            const auto delay = twin.nextInt (m1, m2);
            const auto& c = clap.notes[i];
            EXPECT_EQ (c.step, snare.notes[i].step);
            EXPECT_EQ (c.pitch, 39);
            EXPECT_EQ (c.velocity, velocity);
            // The delay is added to the snare's own offset, so the clap trails its snare hit by at
            // least 2 even when that hit is early.
            EXPECT_EQ (c.microOffset, snare.notes[i].microOffset + delay); // ghost snares are layered too
            EXPECT_FALSE (c.isGhost);
        }

        EXPECT_EQ (rng.drawn(), twin.drawn());
    }
}

TEST (DustgrooveCompanionLanes, ClassicPlacesAFewGhostClapsOffTheSnareHits)
{
    const auto& profile = dustgrooveSubstyleProfile (classicIndex);
    const StyleControls controls;
    const DustgroovePhrasePlan plan { phraseStatement, phraseVariation, phraseSupport, phraseEnding };
    // Backbeats at positions 4 and 12 of all four bars, which leaves the landing positions 3, 11
    // and 15 free.
    const auto snare = laneOf (LaneType::Snare, notesWithSteps (38, { 4, 12, 20, 28, 36, 44, 52, 60 }));
    int placed = 0;

    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        RandomSource rng (seed);
        auto clap = laneOf (LaneType::ClapGhost);
        generateDustgrooveClapGhostLane (clap, snare, profile, controls, plan, rng);
        // The cap holds for the whole four-bar phrase, not per bar: (4 + 3) / 4 is 1 in integer
        // division.
        ASSERT_LE (clap.notes.size(), 1u); // max (1, (4 + 3) / 4)

        for (const auto& n : clap.notes)
        {
            EXPECT_TRUE (position (n) == 3 || position (n) == 11 || position (n) == 15) << n.step;
            EXPECT_TRUE (n.isGhost);
            EXPECT_GE (n.microOffset, 4);
            EXPECT_TRUE (n.velocity >= profile.ghostVelocity.min && n.velocity <= profile.ghostVelocity.max);
            ++placed;
        }
    }

    // Without this, a generator that places nothing for any seed would pass the loop above.
    EXPECT_GT (placed, 0);

    // Every landing step already holds a snare hit: each bar is used up and nothing is placed.
    std::vector<int> taken;

    // Collects twelve steps, three for each bar; bar 2 gives 35, 43 and 47.
    for (int bar = 0; bar < 4; ++bar)
        for (int p : { 3, 11, 15 })
            taken.push_back (16 * bar + p);

    auto blocked = laneOf (LaneType::Snare);

    for (auto step : taken)
        blocked.notes.push_back (hit (step, 38));

    for (std::uint32_t seed = 1; seed <= 50; ++seed)
    {
        RandomSource rng (seed);
        auto clap = laneOf (LaneType::ClapGhost);
        generateDustgrooveClapGhostLane (clap, blocked, profile, controls, plan, rng);
        EXPECT_TRUE (clap.notes.empty());
    }
}

TEST (DustgrooveCompanionLanes, GhostKicksSitOneStepBeforeTheirKickWithTheTemplateDrawnFirst)
{
    auto profile = dustgrooveSubstyleProfile (dustyIndex);
    profile.ghostKickBias = 10.0f; // the chance clamps to its ceiling 0.6
    // Step 0 is included as the edge case: no step lies before it, so its ghost stays on step 0.
    // The other kicks lie inside their bars, where one step earlier is still the same bar.
    const auto kick = laneOf (LaneType::Kick, notesWithSteps (36, { 0, 6, 8, 10, 22, 24, 30 }));
    const StyleControls controls;
    const DustgroovePhrasePlan plan { phraseStatement, phraseEnding };

    for (std::uint32_t seed : { 1u, 9u, 2024u, 31337u })
    {
        RecordingRandomSource rng (seed), twin (seed);
        auto ghost = laneOf (LaneType::GhostKick);
        generateDustgrooveGhostKickLane (ghost, kick, profile, controls, 0.5f, plan, rng);

        // The template is drawn before any kick is looked at, and its maxPerBar and latePickup
        // steer the rest of the replay.
        const auto& shape = chooseDustgrooveGhostKickTemplate (profile.id, twin);
        std::vector<NoteEvent> expected;
        int placed[2] {};

        for (const auto& k : kick.notes)
        {
            const auto bar = k.step / 16;

            // A full bar skips its remaining kicks before the chance draw, so they cost nothing.
            if (placed[bar] >= shape.maxPerBar)
                continue;

            if (twin.nextFloat() > 0.6f)
                continue;

            auto step = std::max (0, k.step - 1);

            // The extra draw happens only for a template with latePickup. On success the ghost
            // leaves its kick and moves to position 14 of the same bar, so a kick at step 22
            // yields step 30.
            if (shape.latePickup && twin.nextFloat() < 0.5f)
                step = 16 * bar + 14;

            // Velocity and offset are drawn in separate statements. As arguments of a single call,
            // their order would be left to the compiler.
            const auto velocity = twin.nextInt (profile.ghostVelocity.min, profile.ghostVelocity.max);
            const auto micro = twin.nextInt (1, profile.accentMicroSpread);
            expected.push_back (makeLaneNote (35, step, velocity, micro, true));
            ++placed[bar];
        }

        EXPECT_EQ (ghost.notes, expected) << seed;
        EXPECT_EQ (rng.drawn(), twin.drawn()) << seed;
    }

    // Classic: at most one ghost kick in a bar.
    const auto& classic = dustgrooveSubstyleProfile (classicIndex);

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        RandomSource rng (seed);
        auto ghost = laneOf (LaneType::GhostKick);
        // The density argument is 1.0 here instead of 0.5, so the cap is tested under a high
        // setting.
        generateDustgrooveGhostKickLane (ghost, kick, classic, controls, 1.0f, plan, rng);
        const auto inBar0 = std::count_if (ghost.notes.begin(), ghost.notes.end(), [] (const NoteEvent& n)
                                           { return n.step < 16; });
        EXPECT_LE (inBar0, 1);
        // The source kicks end at step 30, so whatever is not in bar 0 belongs to bar 1.
        EXPECT_LE ((long) ghost.notes.size() - inBar0, 1);
    }
}

TEST (DustgrooveCompanionLanes, OpenHatsAccentHatHitsAndRingLongerInAnEnding)
{
    auto profile = dustgrooveSubstyleProfile (dustyIndex);
    profile.openHatAccentScale = 50.0f; // the chance clamps to its ceiling 0.75
    const auto project = projectOf (dustyIndex, 2);
    // Three hats in each bar, with offsets of both signs that the open hats must take over
    // unchanged.
    const auto hat = laneOf (LaneType::HiHat, { hit (2, 42, 3), hit (7, 42, -2), hit (15, 42, 6), hit (18, 42, 1), hit (23, 42, 4), hit (31, 42, -5) });
    const DustgroovePhrasePlan plan { phraseStatement, phraseEnding };

    for (std::uint32_t seed : { 5u, 6u, 700u })
    {
        RecordingRandomSource rng (seed), twin (seed);
        auto openHat = laneOf (LaneType::OpenHat);
        generateDustgrooveOpenHatLane (openHat, hat, project, profile, project.styleControls, plan, rng);

        // Only the draws matter here; the replay makes no use of the accent template itself.
        chooseDustgrooveAccentTemplate (profile.id, twin);
        std::vector<NoteEvent> expected;

        for (const auto& h : hat.notes)
        {
            // A rejected hat costs one draw, an accepted one a second draw for its velocity.
            if (twin.nextFloat() > 0.75f)
                continue;

            auto note = makeLaneNote (46, h.step, twin.nextInt (profile.openHatVelocity.min, profile.openHatVelocity.max), h.microOffset, false);
            // Steps from 16 on belong to bar 1, the ending, where the open hat rings for two
            // steps.
            note.length = h.step >= 16 ? 2 : 1;
            expected.push_back (note);
        }

        EXPECT_EQ (openHat.notes, expected) << seed;
        EXPECT_EQ (rng.drawn(), twin.drawn()) << seed;
    }
}

TEST (DustgrooveCompanionLanes, PercFallsOnItsGridWithACapPerBar)
{
    auto profile = dustgrooveSubstyleProfile (dustyIndex);
    profile.percAccentScale = 50.0f; // the chance clamps to its ceiling 0.65
    const auto project = projectOf (dustyIndex, 2);
    const DustgroovePhrasePlan plan { phraseStatement, phraseEnding };

    for (std::uint32_t seed : { 8u, 88u, 888u })
    {
        RecordingRandomSource rng (seed), twin (seed);
        // Step 1 is not on the percussion grid, so the old note can vanish only if the generator
        // clears the lane first.
        auto perc = laneOf (LaneType::Perc, notesWithSteps (50, { 1 }));
        generateDustgroovePercLane (perc, project, profile, project.styleControls, plan, rng);

        const auto& shape = chooseDustgroovePercTemplate (profile.id, twin);
        std::vector<NoteEvent> expected;

        for (int bar = 0; bar < 2; ++bar)
        {
            int placed = 0;

            // The positions are tried in ascending order, so the cap favours early ones. Positions
            // 12 and 15 are open to the ending bar alone.
            for (int j : { 2, 5, 6, 10, 12, 13, 14, 15 })
            {
                // The order of the conditions matters: a position closed to this bar, or one past
                // the cap, is skipped before it can spend a draw.
                if ((bar == 0 && (j == 12 || j == 15)) || placed >= shape.maxPerBar || twin.nextFloat() > 0.65f)
                    continue;

                const auto velocity = twin.nextInt (profile.percVelocity.min, profile.percVelocity.max);
                // The range leans late: a spread of 6 allows -3 to 6.
                const auto micro = twin.nextInt (-(profile.accentMicroSpread / 2), profile.accentMicroSpread);
                expected.push_back (makeLaneNote (50, 16 * bar + j, velocity, micro, false));
                ++placed;
            }
        }

        EXPECT_EQ (perc.notes, expected) << seed;
        EXPECT_EQ (rng.drawn(), twin.drawn()) << seed;
    }

    // Classic: only position 10, or 14 in an ending bar, once per bar.
    const auto classicProject = projectOf (classicIndex, 2, 1.0f);

    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        RandomSource rng (seed);
        auto perc = laneOf (LaneType::Perc);
        generateDustgroovePercLane (perc, classicProject, dustgrooveSubstyleProfile (classicIndex), classicProject.styleControls, plan, rng);
        int bar0 = 0, bar1 = 0;

        for (const auto& n : perc.notes)
        {
            // Position 14 is accepted in bar 1 because that bar is the ending of the plan.
            EXPECT_TRUE (position (n) == 10 || (n.step >= 16 && position (n) == 14)) << n.step;
            (n.step < 16 ? bar0 : bar1) += 1;
        }

        EXPECT_LE (bar0, 1);
        EXPECT_LE (bar1, 1);
    }
}

TEST (DustgrooveCompanionLanes, ReferenceSummariesOfABar)
{
    StyleControls controls;
    // Default controls carry no references, and both summaries report this through valid instead
    // of through shares that could pass for real values.
    EXPECT_FALSE (summarizeBarGrooveReferences (controls, 0).valid);
    EXPECT_FALSE (summarizeHatReferenceBar (controls, 0).valid);

    // One hat on every eighth note: no empty slot, no odd hat, half of them off the quarters.
    HatReferenceInput eighths;
    eighths.valid = true;
    eighths.barCount = 2; // its second bar is missing
    eighths.bars.resize (1);

    // A bar has 3840 ticks and a step 240, so a stride of 480 puts eight hats on the even
    // positions 0 to 14.
    for (int tick = 0; tick < 3840; tick += 480)
        eighths.bars[0].notes.push_back ({ tick, 90 });

    controls.hatReferenceSet = { true, 1, { eighths } };

    auto hats = summarizeHatReferenceBar (controls, 2); // bar 2 reads the input's bar 0
    EXPECT_TRUE (hats.valid);
    // Positions 2, 6, 10 and 14 miss the quarters, which makes 4 of 8.
    EXPECT_FLOAT_EQ (hats.offBeatShare, 0.5f);
    EXPECT_FLOAT_EQ (hats.emptyEighthShare, 0.0f);
    // Bar 1 maps to the input's second bar, which is counted in barCount but absent from bars. The
    // result is invalid; no other bar is read in its place.
    EXPECT_FALSE (summarizeHatReferenceBar (controls, 1).valid);
    EXPECT_FALSE (summarizeHatReferenceBar (controls, -1).valid); // wraps to the missing bar 1

    auto groove = summarizeBarGrooveReferences (controls, 0);
    // Hats alone make the summary valid; the kick share stays 0 while no kick reference is set.
    EXPECT_TRUE (groove.valid);
    EXPECT_FLOAT_EQ (groove.hatOddShare, 0.0f);
    EXPECT_FLOAT_EQ (groove.hatEmptySlotShare, 0.0f);
    EXPECT_FLOAT_EQ (groove.kickOffbeatShare, 0.0f);

    // A hat 100 ticks after step 5 counts as position 5: odd, off the quarters, eighth slot 2.
    HatReferenceInput lone;
    lone.valid = true;
    lone.bars.resize (1);
    // Tick 1300 divided by 240 gives 5 with 100 ticks left over, so the remainder must not push
    // the hat to position 6.
    lone.bars[0].notes = { { 5 * 240 + 100, 80 } };
    controls.hatReferenceSet = { true, 1, { lone } };

    KickReferenceInput kicks;
    kicks.valid = true;
    kicks.bars.resize (1);
    // Of the three kicks only the one at step 3 is off the beat, hence the share of one third
    // below.
    kicks.bars[0].hits = { { 0, 100 }, { 3, 90 }, { 8, 100 } };
    controls.kickReferenceSet = { true, 1, { kicks } };

    groove = summarizeBarGrooveReferences (controls, 5);
    EXPECT_TRUE (groove.valid);
    EXPECT_FLOAT_EQ (groove.hatOddShare, 1.0f);
    // One hat fills one of the eight eighth-note slots and leaves seven empty.
    EXPECT_FLOAT_EQ (groove.hatEmptySlotShare, 7.0f / 8.0f);
    EXPECT_FLOAT_EQ (groove.kickOffbeatShare, 1.0f / 3.0f);
    hats = summarizeHatReferenceBar (controls, 5);
    EXPECT_FLOAT_EQ (hats.offBeatShare, 1.0f);
    EXPECT_FLOAT_EQ (hats.emptyEighthShare, 7.0f / 8.0f);
}

TEST (DustgrooveCompanionLanes, PassClearsTheRideAndCrashesOnFlaggedBarEnds)
{
    DustgrooveEngine engine;
    auto project = projectOf (dustyIndex, 3);
    const auto& profile = dustgrooveSubstyleProfile (dustyIndex);
    const DustgroovePhrasePlan plan { phraseStatement, phraseVariation, phraseEnding };
    DustgrooveActivationPlan activation (3);
    // Bars 0 and 2 are flagged and bar 1 is not, so the test also shows that a bar without the
    // flag gets no crash.
    activation[0].cymbal = true;
    activation[2].cymbal = true;

    auto& ride = *findLaneTrack (project, LaneType::Ride);
    ride.enabled = false;
    ride.notes = notesWithSteps (51, { 0, 2 });
    // The old note at step 3 must give way to the crashes; the count of two below would expose it.
    findLaneTrack (project, LaneType::Cymbal)->notes = notesWithSteps (49, { 3 });
    findLaneTrack (project, LaneType::Cymbal)->enabled = true;
    const auto untouchedPerc = notesWithSteps (50, { 6 });
    findLaneTrack (project, LaneType::Perc)->notes = untouchedPerc;

    RandomSource rng (1);
    // Perc is missing from the touched set, so its note has to come through unchanged.
    engine.generateCompanionLanes (project, profile, plan, activation, rng, { LaneType::Ride, LaneType::Cymbal });

    EXPECT_TRUE (findLaneTrack (project, LaneType::Ride)->notes.empty()); // touched, unlocked, disabled
    EXPECT_EQ (findLaneTrack (project, LaneType::Perc)->notes, untouchedPerc);

    const auto& crashes = findLaneTrack (project, LaneType::Cymbal)->notes;
    ASSERT_EQ (crashes.size(), 2u);
    // A crash sits on the last step of its bar: 15 for bar 0, and 2 * 16 + 15 = 47 for bar 2.
    EXPECT_EQ (crashes[0].step, 15);
    EXPECT_EQ (crashes[1].step, 47);

    for (const auto& c : crashes)
    {
        EXPECT_EQ (c.pitch, 49);
        EXPECT_EQ (c.length, 2);
        EXPECT_EQ (c.velocity, std::min (profile.openHatVelocity.max + 6, 120));
    }

    // A disabled cymbal lane ends empty.
    findLaneTrack (project, LaneType::Cymbal)->enabled = false;
    // The lane still holds the crashes of the first call and the flags are unchanged, so an empty
    // result shows that the disabled lane was cleared and not filled again.
    engine.generateCompanionLanes (project, profile, plan, activation, rng, { LaneType::Cymbal });
    EXPECT_TRUE (findLaneTrack (project, LaneType::Cymbal)->notes.empty());
}

TEST (DustgrooveCompanionLanes, LofiThinningReachesUntouchedLanesButSparesLockedOnes)
{
    DustgrooveEngine engine;
    auto project = projectOf (lofiIndex, 2);
    const auto& profile = dustgrooveSubstyleProfile (lofiIndex);
    // Fills steps 0 to 23, enough notes for the thinning to show in each lane.
    const auto many = [] (int pitch)
    {
        std::vector<NoteEvent> notes;

        for (int step = 0; step < 24; ++step)
            notes.push_back (hit (step, pitch));

        return notes;
    };

    for (int type : { LaneType::ClapGhost, LaneType::GhostKick, LaneType::OpenHat, LaneType::Perc })
        findLaneTrack (project, type)->notes = many (dustgrooveLaneNote (type, 0));

    auto& perc = *findLaneTrack (project, LaneType::Perc);
    perc.locked = true;
    const auto lockedNotes = perc.notes;

    // Nothing is touched: only the closing thinning runs, one draw per note of each unlocked lane in
    // the order ClapGhost, GhostKick, OpenHat; a note stays when u reaches the lane's rate.
    RecordingRandomSource rng (17), twin (17);
    // The replay needs the notes as they were before the call, which overwrites them.
    const auto before = project;
    engine.generateCompanionLanes (project, profile, { 0, 3 }, {}, rng, {});

    // The rates are chances of removal, not of staying: at 0.65 roughly a third of the claps
    // remain. The list order is also the draw order, so reordering it breaks the replay.
    for (auto [type, rate] : { std::pair { (int) LaneType::ClapGhost, 0.65f }, { (int) LaneType::GhostKick, 0.55f }, { (int) LaneType::OpenHat, 0.62f } })
    {
        std::vector<NoteEvent> expected;

        for (const auto& n : findLaneTrack (before, type)->notes)
            if (twin.nextFloat() >= rate)
                expected.push_back (n);

        EXPECT_EQ (findLaneTrack (project, type)->notes, expected) << type;
        // Rules out a run in which nothing was removed and the comparison above proved little.
        EXPECT_LT (expected.size(), 24u);
    }

    // The twin made 72 draws, 24 for each of three lanes, so equality also shows that the locked
    // perc lane spent none.
    EXPECT_EQ (rng.drawn(), twin.drawn());
    EXPECT_EQ (findLaneTrack (project, LaneType::Perc)->notes, lockedNotes);
}
