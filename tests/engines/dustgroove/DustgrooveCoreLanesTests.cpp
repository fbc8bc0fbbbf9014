/*
 * Runs the kick, snare and hi-hat generation on small projects and checks note positions, velocity
 * and timing ranges, and the repairs made afterwards. Some tests go through generateCoreLane with
 * bar contexts, either planned by the engine or written by hand; others call a single lane
 * generator or helper directly, with only phrase roles. Random draws form one sequence per
 * generator, so plan, contexts and lanes must be built in a fixed order for a seed to mean the
 * same thing. Properties that depend on chance are checked over many seeds instead of against
 * exact notes.
 */
#include "engines/dustgroove/DustgrooveCoreLanes.h"
#include "engines/dustgroove/DustgrooveTemplates.h"

#include <gtest/gtest.h>

using namespace dsg;

namespace
{
    // Interpretation 0 lets the tempo decide the half-time level. The default of 90 bpm goes with
    // backbeats on steps 4 and 12 of a bar, while the half-time test passes 130 to reach level 1.
    PatternProject projectOf (int substyleIndex, int bars, float density = 0.5f, float bpm = 90.0f)
    {
        auto project = makeDefaultPatternProject();
        project.settings.dustgrooveSubstyle = substyleIndex;
        project.settings.bars = bars;
        project.settings.densityAmount = density;
        project.settings.bpm = bpm;
        project.settings.tempoInterpretation = 0;
        return project;
    }

    // The "old" labels are markers: a test can tell from them whether a call relabelled the lane
    // or returned before doing so.
    LaneTrack laneOf (int type)
    {
        LaneTrack lane;
        lane.type = type;
        lane.subProfile = "old";
        lane.laneRole = "old role";
        return lane;
    }

    // The plan and contexts that a generation would build from this generator.
    struct Plan
    {
        DustgroovePhrasePlan roles;
        std::vector<DustgrooveBarContext> contexts;
    };

    // Groove mode, phrase plan and bar contexts draw from the same generator in this order, and
    // the callers go on to generate lanes with what is left of the sequence. Swapping two of these
    // calls would change every later draw for a given seed.
    Plan planFor (const PatternProject& project, RandomSource& rng)
    {
        const auto& profile = dustgrooveSubstyleProfile (project.settings.dustgrooveSubstyle);
        DustgrooveEngine engine;
        const auto groove = engine.chooseGrooveMode (project, profile, rng);
        Plan plan;
        plan.roles = buildDustgroovePhrasePlan (project.settings.bars, groove.barEnergy, profile.id, project.settings.densityAmount, rng);
        plan.contexts = buildDustgrooveBarContexts (project, profile, plan.roles, groove.busy, rng).contexts;
        return plan;
    }

    // A bar has 16 steps, so step 28 is position 12 of bar 1. The remainder keeps the sign of a
    // negative step: -4 stays -4 and does not become 12.
    int positionOf (const NoteEvent& note) { return note.step % 16; }
} // namespace

TEST (DustgrooveCoreLanes, DisabledLanesAreClearedAndOtherLanesOnlyLabelled)
{
    DustgrooveEngine engine;
    auto project = projectOf (1, 2);
    RecordingRandomSource rng (4);

    for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::Kick })
    {
        // A disabled lane loses its notes but keeps both labels, so the old markers must survive
        // here. The contexts can stay empty because this path has no need of them.
        auto lane = laneOf (type);
        lane.enabled = false;
        lane.notes = { makeLaneNote (38, 4, 100, 0, false) };
        engine.generateCoreLane (project, lane, dustgrooveSubstyleProfile (1), { 0, 3 }, {}, rng);
        EXPECT_TRUE (lane.notes.empty());
        EXPECT_EQ (lane.subProfile, "old");
        EXPECT_EQ (lane.laneRole, "old role");
    }

    // Clearing a disabled lane takes no draw, which means that switching a lane off does not
    // consume numbers from the sequence the next lane reads.
    EXPECT_EQ (rng.drawCount(), 0u);

    // The open hat is not one of the three lanes generated here. It passes through with its notes
    // untouched and no draw taken, and gains only the substyle name and its role tag.
    auto openHat = laneOf (LaneType::OpenHat);
    openHat.notes = { makeLaneNote (46, 14, 90, 0, false) };
    const auto before = openHat.notes;
    engine.generateCoreLane (project, openHat, dustgrooveSubstyleProfile (1), { 0, 3 }, {}, rng);
    EXPECT_EQ (openHat.notes, before);
    EXPECT_EQ (openHat.subProfile, "Dusty");
    EXPECT_EQ (openHat.laneRole, "phrase_air");
    EXPECT_EQ (rng.drawCount(), 0u);
}

TEST (DustgrooveCoreLanes, RepairsRestoreDownbeatsBackbeatsAndThinHats)
{
    DustgrooveEngine engine;
    // Collected over all 240 plans, because a single seed may well draw every needed downbeat
    // itself and leave nothing to repair.
    bool kickRepaired = false;

    for (int index = 0; index < 6; ++index)
    {
        const auto& profile = dustgrooveSubstyleProfile (index);

        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            const auto project = projectOf (index, 8, 0.8f);
            RandomSource rng (seed);
            const auto plan = planFor (project, rng);

            // Kick, snare and hat share the generator that built the plan, so the order of these
            // three calls is part of what a seed produces.
            auto kick = laneOf (LaneType::Kick);
            engine.generateCoreLane (project, kick, profile, plan.roles, plan.contexts, rng);

            auto snare = laneOf (LaneType::Snare);
            engine.generateCoreLane (project, snare, profile, plan.roles, plan.contexts, rng);

            auto hat = laneOf (LaneType::HiHat);
            engine.generateCoreLane (project, hat, profile, plan.roles, plan.contexts, rng);
            EXPECT_EQ (hat.laneRole, "carrier");

            for (const auto& c : plan.contexts)
            {
                // First step of the bar. For bar 3 it is 48, which puts the backbeats checked
                // below on 52 and 60.
                const auto k = 16 * c.bar;

                if (c.energy >= 0.42f)
                {
                    const auto first = std::find_if (kick.notes.begin(), kick.notes.end(), [k] (const NoteEvent& n)
                                                     { return n.step == k; });
                    // This has to stop the test when the downbeat is missing, because the next
                    // line reads through the iterator.
                    ASSERT_NE (first, kick.notes.end()) << index << " seed " << seed << " bar " << c.bar;
                    // An inserted downbeat is recognised by its fixed values: pitch 36, six above
                    // the lowest kick velocity, and no timing offset. Drawn downbeats normally
                    // differ in at least one of them.
                    kickRepaired = kickRepaired || (first->pitch == 36 && first->velocity == profile.kickVelocity.min + 6 && first->microOffset == 0);
                }

                if (c.backbeat)
                {
                    EXPECT_TRUE (laneHasStep (snare.notes, k + 4));
                    EXPECT_TRUE (laneHasStep (snare.notes, k + 12));
                }

                // In a bar this thin the hat may play only even steps, that is eighth notes. Notes
                // of other bars pass the check because their bar number differs.
                if (c.hatDensity < 0.42f)
                    for (const auto& n : hat.notes)
                    {
                        EXPECT_FALSE (n.step / 16 == c.bar && n.step % 2 == 1);
                    }
            }
        }
    }

    EXPECT_TRUE (kickRepaired);
}

TEST (DustgrooveCoreLanes, HalfTimeBackbeatSitsOnStepEightAndIsRepairedOnTheQuarters)
{
    DustgrooveEngine engine;
    const auto project = projectOf (1, 4, 0.5f, 130.0f); // Auto at 130 bpm: half-time level 1
    ASSERT_EQ (halfTimeLevel (project), 1);

    // Contexts are written by hand so that only bars 0 and 2 ask for a backbeat. Energy and the
    // other fields keep their defaults, which leaves the backbeat flag as the one difference
    // between the bars.
    std::vector<DustgrooveBarContext> contexts (4);

    for (int b = 0; b < 4; ++b)
    {
        contexts[(size_t) b].bar = b;
        contexts[(size_t) b].backbeat = b % 2 == 0;
    }

    const auto& profile = dustgrooveSubstyleProfile (1);
    RandomSource rng (12);
    auto snare = laneOf (LaneType::Snare);
    engine.generateCoreLane (project, snare, profile, { 0, 1, 2, 3 }, contexts, rng);

    for (int b = 0; b < 4; ++b)
    {
        // The half-time backbeat is present in every bar, whatever the flag says. Bar 0 therefore
        // ends up with 4, 8 and 12, because the repair adds the quarters beside step 8 and does
        // not move it, while bar 1 has step 8 and nothing on 4.
        EXPECT_TRUE (laneHasStep (snare.notes, 16 * b + 8));
        const auto repaired = std::find_if (snare.notes.begin(), snare.notes.end(), [b] (const NoteEvent& n)
                                            { return n.step == 16 * b + 4; });

        if (b % 2 == 0)
        {
            ASSERT_NE (repaired, snare.notes.end());
            // The fixed velocity, four above the lowest snare value, marks this note as one the
            // repair inserted.
            EXPECT_EQ (repaired->velocity, profile.snareVelocity.min + 4);
            EXPECT_EQ (repaired->pitch, 38);
            EXPECT_TRUE (laneHasStep (snare.notes, 16 * b + 12));
        }
        else
        {
            EXPECT_EQ (repaired, snare.notes.end());
        }
    }
}

TEST (DustgrooveCoreLanes, ClassicKickAvoidsTheBackbeatAndKeepsItsTiming)
{
    const auto& profile = dustgrooveSubstyleProfile (0);

    for (int bars : { 1, 4, 16 })
    {
        for (float density : { 0.1f, 0.5f, 1.0f })
        {
            for (std::uint32_t seed = 1; seed <= 30; ++seed)
            {
                const auto project = projectOf (0, bars, density);
                RandomSource rng (seed);
                std::vector<int> plan ((size_t) bars);

                // Rotates the four roles through the bars with a start that depends on the seed:
                // seed 1 gives 1, 2, 3, 0 and seed 2 gives 2, 3, 0, 1. All roles are thus met even
                // in one-bar patterns.
                for (int b = 0; b < bars; ++b)
                    plan[(size_t) b] = (int) (seed + (std::uint32_t) b) % 4;

                auto kick = laneOf (LaneType::Kick);
                // The generator is called directly and receives roles but no bar contexts, so the
                // limits below hold for its own notes, before any repair that depends on energy or
                // backbeat flags.
                generateDustgrooveKickLane (kick, project, profile, project.styleControls, plan, rng);
                // An empty lane would pass every check in the loop below without testing anything.
                ASSERT_FALSE (kick.notes.empty());

                for (const auto& n : kick.notes)
                {
                    EXPECT_NE (positionOf (n), 4);
                    EXPECT_NE (positionOf (n), 12);
                    EXPECT_TRUE (n.microOffset >= -8 && n.microOffset <= 14);

                    // Every figure's first slot is an anchor on 0.
                    if (positionOf (n) == 0)
                    {
                        EXPECT_TRUE (n.microOffset >= -4 && n.microOffset <= 8);
                    }

                    EXPECT_TRUE (n.velocity >= profile.kickVelocity.min && n.velocity <= profile.kickVelocity.max);
                    EXPECT_TRUE (n.step >= 0 && n.step < 16 * bars);
                    EXPECT_FALSE (n.isGhost);
                }
            }
        }
    }
}

TEST (DustgrooveCoreLanes, ClassicSnareKeepsOneGhostPerFourBars)
{
    // Ranking: the last bar's ghost on position 11 (30 + 120 + 80) outranks a louder one on 3.
    LaneTrack lane = laneOf (LaneType::Snare);
    lane.notes = { makeLaneNote (38, 4, 100, 10, false),
                   makeLaneNote (38, 3, 50, 2, true),
                   makeLaneNote (38, 59, 30, 2, true),
                   makeLaneNote (38, 44, 60, 2, true),
                   makeLaneNote (38, 12, 104, 10, false) };
    // Four bars allow one ghost, so two of the three go and both backbeats stay. The survivor was
    // listed before step 12 but is expected last, at index 2, which shows that the lane comes back
    // in step order.
    limitClassicSnareGhosts (lane, 4);
    ASSERT_EQ (lane.notes.size(), 3u);
    EXPECT_EQ (lane.notes[2].step, 59);
    EXPECT_EQ (classicGhostScore (lane.notes[2], 4), 230);
    // A ghost just before the pattern starts is still scored: its velocity of 20 plus 55.
    EXPECT_EQ (classicGhostScore (makeLaneNote (38, -1, 20, 0, true), 4), 20 + 55);

    const auto& profile = dustgrooveSubstyleProfile (0);

    for (int bars : { 1, 4, 8, 16 })
    {
        for (std::uint32_t seed = 1; seed <= 30; ++seed)
        {
            const auto project = projectOf (0, bars, 1.0f);
            RandomSource rng (seed);
            auto snare = laneOf (LaneType::Snare);
            // Full density and an ending role in every bar make a demanding setting for the ghost
            // limit.
            generateDustgrooveSnareLane (snare, project, profile, DustgroovePhrasePlan ((size_t) bars, phraseEnding), rng);

            const auto ghosts = std::count_if (snare.notes.begin(), snare.notes.end(), [] (const NoteEvent& n)
                                               { return n.isGhost; });
            // The limit rounds up to whole groups of four bars: 1 and 4 bars allow one ghost, 8
            // bars allow two and 16 bars allow four.
            EXPECT_LE (ghosts, std::max (1, (bars + 3) / 4));

            for (int b = 0; b < bars; ++b)
            {
                EXPECT_TRUE (laneHasStep (snare.notes, 16 * b + 4));
                EXPECT_TRUE (laneHasStep (snare.notes, 16 * b + 12));
            }

            for (const auto& n : snare.notes)
            {
                if (n.isGhost)
                    continue;

                // Classic backbeats land 6..14 ticks late on beat two and 8..16 on beat four.
                EXPECT_TRUE (positionOf (n) == 4 ? (n.microOffset >= 6 && n.microOffset <= 14) : (n.microOffset >= 8 && n.microOffset <= 16));
            }
        }
    }
}

TEST (DustgrooveCoreLanes, SnareDrawsFollowTheFeelTemplate)
{
    // LofiRap at density 0.5 plays "LofiMellow" (soft) or "DustySoft"; a soft feel lowers the top
    // velocity by 8 and scales the offsets by 0.82.
    const auto project = projectOf (5, 4, 0.5f);
    const auto& profile = dustgrooveSubstyleProfile (5);

    for (std::uint32_t seed = 1; seed <= 40; ++seed)
    {
        // The second generator starts from the same seed and repeats the choice the lane generator
        // makes. This works only while choosing the feel is the first thing
        // generateDustgrooveSnareLane draws; an earlier draw there would make the test expect the
        // wrong feel.
        RecordingRandomSource replay (seed);
        const auto& feel = chooseDustgrooveFeelTemplate (profile.id, 0.5f, replay);

        RandomSource rng (seed);
        auto snare = laneOf (LaneType::Snare);
        generateDustgrooveSnareLane (snare, project, profile, { 0, 1, 2, 3 }, rng);

        const auto top = feel.soft ? profile.snareVelocity.max - 8 : profile.snareVelocity.max;

        for (const auto& n : snare.notes)
        {
            if (n.isGhost)
            {
                // Ghosts do not follow the beat offsets of the feel, so they are only required to
                // land at least one tick late.
                EXPECT_GE (n.microOffset, 1);
                continue;
            }

            EXPECT_TRUE (n.velocity >= profile.snareVelocity.min && n.velocity <= top) << feel.name;
            const auto centre = positionOf (n) == 4 ? feel.beatTwoOffset : feel.beatFourOffset;
            const auto spread = positionOf (n) == 4 ? feel.beatTwoSpread : feel.beatFourSpread;
            // The bound takes the template's centre and spread unscaled, with two ticks of room,
            // so the same expression serves soft and other feels.
            EXPECT_LE (n.microOffset, centre + spread + 2) << feel.name;
        }
    }
}

TEST (DustgrooveCoreLanes, KickReferenceSummaryRepeatsBarsAndBlendsVelocities)
{
    StyleControls controls;
    KickReferenceInput input;
    input.valid = true;
    input.barCount = 2;
    input.bars.resize (2);
    // Each hit is a step and a velocity. Of the four hits one is the downbeat, one (step 6) counts
    // as middle and two (12 and 14) as late, which gives shares of 0.25, 0.25 and 0.5. The late
    // velocity is the mean of 100 and 90.
    input.bars[0].hits = { { 0, 120 }, { 6, 80 }, { 12, 100 }, { 14, 90 } };
    input.bars[1].hits = { { 8, 110 } };
    controls.kickReferenceSet = { true, 1, { input } };

    // The reference has two bars and repeats over the pattern, so bars 2 and 4 read reference bar
    // 0 again, and the odd bars below read reference bar 1.
    for (int bar : { 0, 2, 4 })
    {
        const auto s = summarizeKickReferenceBar (controls, bar);
        ASSERT_TRUE (s.valid);
        EXPECT_FLOAT_EQ (s.density, 1.0f);
        EXPECT_FLOAT_EQ (s.downbeatShare, 0.25f);
        EXPECT_FLOAT_EQ (s.midShare, 0.25f);
        EXPECT_FLOAT_EQ (s.lateShare, 0.5f);
        EXPECT_FLOAT_EQ (s.lateVelocity, 95.0f);
        EXPECT_FLOAT_EQ (s.stepFrequency[6], 1.0f);
    }

    for (int bar : { 1, 3, 5 })
    {
        EXPECT_FLOAT_EQ (summarizeKickReferenceBar (controls, bar).stepFrequency[8], 1.0f);
    }

    // 90 -> 90 * 0.6 + 120 * 0.4 = 102 (downbeat group) -> 120 * 0.4 + 102 * 0.6 = 109.2 (step 0).
    const auto& classic = dustgrooveSubstyleProfile (0);
    const auto summary = summarizeKickReferenceBar (controls, 0);
    EXPECT_EQ (blendKickVelocity (summary, 0, kickHitAnchor, 90, classic), 109);
    // The middle hit of 80 gives 60 * 0.6 + 80 * 0.4 = 68. No reference hit sits on step 3 itself,
    // so there is no second blend, and the result is lifted to 88.
    EXPECT_EQ (blendKickVelocity (summary, 3, kickHitSupport, 60, classic), 88); // 68 clamped to the range
    // Without a valid summary the velocity comes back as given. It is not even clamped: 60 stays
    // 60 here, although the line above raises 68 to 88.
    EXPECT_EQ (blendKickVelocity (KickReferenceBarSummary {}, 3, kickHitSupport, 60, classic), 60);

    EXPECT_FALSE (summarizeKickReferenceBar (StyleControls {}, 0).valid);
}
