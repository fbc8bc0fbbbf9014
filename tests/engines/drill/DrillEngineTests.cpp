/*
 * Exercises the Drill engine through generate, generateLanes and regenerateLane, and checks how a
 * lane's random seed is formed from project seed and salt. The tests build a project, run an
 * operation on a copy and compare note lists, so they depend on the same seed, salt and lane set
 * giving the same notes. One test rebuilds the hat, snare and clap lanes by hand from the style
 * step, phrase plan, lane generators and repair, in that order. The others cover lane sets with
 * nothing to write, and lanes that are locked but still read by their partners.
 */
#include "DrillTestSupport.h"

using namespace dsg;
using namespace dsg::drilltest;
using test::requireTrack;

namespace
{
    // Compares tracks by position and looks only at the two note lists, so a changed role,
    // sub-profile or lock goes unnoticed here; tests that care about those check them separately.
    bool sameLanes (const PatternProject& a, const PatternProject& b)
    {
        // Must come first: the loop indexes both track lists by the size of the first.
        if (a.tracks.size() != b.tracks.size())
            return false;

        for (size_t i = 0; i < a.tracks.size(); ++i)
            if (a.tracks[i].notes != b.tracks[i].notes || a.tracks[i].sub808Notes != b.tracks[i].sub808Notes)
                return false;

        return true;
    }

    // The project after the style step, as the lane generators see it.
    PatternProject styled (PatternProject project)
    {
        // Works on the by-value copy, so the caller's project keeps its unstyled state.
        project.applyStyleProfile (genreDrill, nullptr);
        return project;
    }
} // namespace

TEST (DrillEngine, LaneSeedsFollowTheSaltTheLaneAndTheSeed)
{
    const auto project = makeDrillProject (1);
    std::vector<std::uint32_t> seeds;

    // With project seed 1 the salts passed here are 9570, 9843, 10116, 10389 and 10662, a stride
    // of 273; each expected seed is its salt plus 1.
    for (int k = drillHatLaneIndex; k <= drillSub808LaneIndex; ++k)
        seeds.push_back (drillLaneSeed (project, drillGenerateSalt + drillLaneSeedStride * k));

    EXPECT_EQ (seeds, (std::vector<std::uint32_t> { 9571, 9844, 10117, 10390, 10663 }));

    // Seeds below 1 count as 1, so 0 and -7 both give 9570 + 1.
    for (int seed : { 0, -7 })
        EXPECT_EQ (drillLaneSeed (makeDrillProject (seed), 9570), 9571u) << seed;

    // A large seed is added in full: 999999 + 10658 = 1010657.
    EXPECT_EQ (drillLaneSeed (makeDrillProject (999999), 10385 + 273), 1010657u);
    // 2 + -3 is -1, which as an unsigned 32-bit value is 4294967295.
    EXPECT_EQ (drillLaneSeed (makeDrillProject (2), -3), 4294967295u); // wraps
}

TEST (DrillEngine, EveryOperationRepeatsAndTheSaltsTellThemApart)
{
    DrillEngine engine;
    const auto start = makeDrillProject (4242, 4);

    auto generated = start;
    engine.generate (generated);
    // Starts from the untouched project again, not from the generated one, so both runs have
    // identical input.
    auto again = start;
    engine.generate (again);
    EXPECT_TRUE (sameLanes (generated, again));

    // Mutate twice in a row: no counter moves, so the second writes what the first wrote.
    auto mutated = generated;
    engine.generateLanes (mutated, allDrillLanes(), drillMutateSalt);
    auto mutatedTwice = mutated;
    engine.generateLanes (mutatedTwice, allDrillLanes(), drillMutateSalt);
    EXPECT_TRUE (sameLanes (mutated, mutatedTwice));
    // Without this check the repeat test above would also pass if mutating did nothing.
    EXPECT_FALSE (sameLanes (mutated, generated));
    // The counters are compared with the project from before generate, so neither generate nor the
    // mutation may move them.
    EXPECT_EQ (mutated.generationCounter, start.generationCounter);
    EXPECT_EQ (mutated.mutationCounter, start.mutationCounter);

    auto regenerated = generated;
    engine.generateLanes (regenerated, drillLaneGroup (LaneType::Kick), drillRegenerateSalt);
    // Only the kick's group is rewritten: a different salt must give new kick notes, while the
    // hats, outside the group, keep theirs.
    EXPECT_NE (requireTrack (regenerated, LaneType::Kick).notes, requireTrack (generated, LaneType::Kick).notes);
    EXPECT_EQ (requireTrack (regenerated, LaneType::HiHat).notes, requireTrack (generated, LaneType::HiHat).notes);

    // A seed below 1 plays as seed 1.
    auto zero = makeDrillProject (0, 4);
    auto one = makeDrillProject (1, 4);
    engine.generate (zero);
    engine.generate (one);
    EXPECT_TRUE (sameLanes (zero, one));
}

TEST (DrillEngine, EachLaneDrawsFromItsOwnSeed)
{
    // The hat and snare lanes of a generate are what their generators write from seeds 9571 and 10117,
    // after the repair has had its say.
    auto project = makeDrillProject (1, 4);
    DrillEngine().generate (project);

    // The style step has to run before the plan is built and before the lanes are written, since
    // both read the project it leaves behind.
    auto expected = styled (makeDrillProject (1, 4));
    const auto plan = buildDrillPhrasePlan (expected);
    RandomSource rng (9571);
    generateDrillHatLane (requireTrack (expected, LaneType::HiHat), expected, plan, rng);
    // Restarts the random stream for the snare; without it the snare would depend on how many
    // numbers the hat generator drew.
    rng.reseed (10117);
    // The snare generator also fills the clap lane, drawing from the same stream, so the clap has
    // no seed of its own in this test.
    generateDrillSnareLane (requireTrack (expected, LaneType::Snare), &requireTrack (expected, LaneType::ClapGhost), plan, rng);
    // Runs last because it adjusts finished lanes; the comparison below is with notes that
    // generate has already repaired.
    repairDrillBackbones (expected, plan, { LaneType::HiHat, LaneType::Snare, LaneType::ClapGhost });

    for (int type : { LaneType::HiHat, LaneType::Snare, LaneType::ClapGhost })
        EXPECT_EQ (requireTrack (project, type).notes, requireTrack (expected, type).notes) << laneKindName (type);
}

TEST (DrillEngine, AnEmptyLaneSetChangesNothing)
{
    auto project = makeDrillProject (3, 2);
    DrillEngine().generate (project);
    // 75 lies outside the 50..66 range of the style's swing target, so a style step run by mistake
    // would pull it down and show up below. The "kept" summary does the same for the phrase step.
    project.settings.swingPercent = 75.0f;
    project.phraseRoleSummary = "kept";
    const auto before = project;

    // None of these types leads to a lane the engine writes, and 42 stands in for an arbitrary
    // number; the call must return before the style and phrase steps touch the project.
    for (int type : { (int) LaneType::OpenHat, (int) LaneType::GhostKick, (int) LaneType::Ride, (int) LaneType::Cymbal, (int) LaneType::Perc, 42 })
    {
        DrillEngine().regenerateLane (project, type);
        EXPECT_TRUE (sameLanes (project, before)) << type;
        EXPECT_EQ (project.settings.swingPercent, 75.0f);
        EXPECT_EQ (project.phraseRoleSummary, "kept");
        EXPECT_EQ (project.styleControls.styleMultipliers, before.styleControls.styleMultipliers);
    }
}

TEST (DrillEngine, GenerateWritesThePhraseTheStyleAndEveryLane)
{
    auto project = makeDrillProject (9, 4);
    project.settings.swingPercent = 75.0f;
    DrillEngine().generate (project);

    EXPECT_EQ (project.phraseLengthBars, 4);
    EXPECT_TRUE (project.phraseRoleSummary.startsWith ("B1:Statement/")) << project.phraseRoleSummary;
    EXPECT_LT (project.settings.swingPercent, 75.0f); // the blend target lies within 50..66
    EXPECT_GE (project.settings.swingPercent, 50.0f);

    const std::vector<std::pair<int, const char*>> roles { { LaneType::HiHat, "drill_hat" }, { LaneType::HatFX, "drill_hat_fx" }, { LaneType::Snare, "drill_snare" }, { LaneType::ClapGhost, "drill_clap_ghost" }, { LaneType::Kick, "drill_kick" }, { LaneType::Sub808, "drill_sub" } };

    for (const auto& [type, role] : roles)
    {
        const auto& lane = requireTrack (project, type);
        EXPECT_EQ (lane.laneRole, role);
        EXPECT_EQ (lane.subProfile, "Main");
        EXPECT_TRUE (lane.hasPerformanceBase) << role;
        // The base copy must equal the notes as they stand at the end of generate, after any later
        // adjustment to them.
        EXPECT_EQ (lane.baseNotes, lane.notes) << role;
    }

    const auto& sub = requireTrack (project, LaneType::Sub808);
    EXPECT_FALSE (sub.sub808Notes.empty());
    // The 808 lane holds its notes twice: the plain list has to be the conversion of the 808 list,
    // so code that changes one must refresh the other.
    EXPECT_EQ (sub.notes, toNoteEvents (sub.sub808Notes));

    // Lanes the engine never writes keep their notes.
    EXPECT_EQ (requireTrack (project, LaneType::OpenHat).notes, requireTrack (makeDrillProject (9, 4), LaneType::OpenHat).notes);
}

TEST (DrillEngine, LockedAndDisabledPartnersAreReadNotWritten)
{
    DrillEngine engine;
    auto base = makeDrillProject (21, 4);
    engine.generate (base);

    // HatFX regenerated with the hats locked: the hats stay and the accents follow them.
    {
        auto project = base;
        requireTrack (project, LaneType::HiHat).locked = true;
        // A single hat on step 7 leaves just one place for the first accent to follow, which makes
        // its expected tick predictable.
        requireTrack (project, LaneType::HiHat).notes = { roleNote (42, 7, 90, 0, drillRole::hatSubdivision) };
        const auto hats = requireTrack (project, LaneType::HiHat).notes;
        engine.generateLanes (project, drillLaneGroup (LaneType::HatFX), drillRegenerateSalt);

        EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, hats);
        const auto& fx = requireTrack (project, LaneType::HatFX).notes;
        ASSERT_FALSE (fx.empty());
        // Step and micro-offset are added up because the same tick can be written as a late hit on
        // one step or an early hit on the next.
        EXPECT_EQ (fx.front().step * ticksPerStep + fx.front().microOffset, 7 * ticksPerStep - 120); // before the snare on 8
    }

    // Sub808 regenerated with the kick locked: only the 808 changes, against the kept kicks.
    {
        auto project = base;
        auto& kick = requireTrack (project, LaneType::Kick);
        kick.locked = true;
        kick.notes = { roleNote (36, 5, 110, 0, drillRole::kickSupport) };
        // Taken after the kick edit, so the loop below also proves that the hand-written kick
        // survives.
        const auto before = project;
        engine.generateLanes (project, drillLaneGroup (LaneType::Sub808), drillRegenerateSalt);

        for (size_t t = 0; t < project.tracks.size(); ++t)
            if (project.tracks[t].type != LaneType::Sub808)
            {
                EXPECT_EQ (project.tracks[t].notes, before.tracks[t].notes) << laneKindName (project.tracks[t].type);
            }

        // The first 808 note lands on step 5, the only step the locked kick plays, so the kept
        // kick was read and not the generated one.
        EXPECT_EQ (requireTrack (project, LaneType::Sub808).notes.front().step, 5);
    }

    // Snare locked, clap writable: the clap lane is emptied and labelled.
    {
        auto project = base;
        requireTrack (project, LaneType::Snare).locked = true;
        auto& clap = requireTrack (project, LaneType::ClapGhost);
        // The leftover note and the labels "x" and "y" are there to be replaced: an empty lane
        // with fresh labels shows it was written, not skipped.
        clap.notes = { roleNote (39, 3, 60, 0, drillRole::snareGhost) };
        clap.laneRole = "x";
        clap.subProfile = "y";
        engine.generate (project);

        const auto& after = requireTrack (project, LaneType::ClapGhost);
        EXPECT_TRUE (after.notes.empty());
        EXPECT_EQ (after.laneRole, "drill_clap_ghost");
        EXPECT_EQ (after.subProfile, "Main");
    }
}
