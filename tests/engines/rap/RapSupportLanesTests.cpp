/*
 * Drives the support-lane pass of the Rap engine by itself, on kick, snare and hat lanes written
 * by hand, and checks what it derives from them: ghost claps, clap layers, ghost kicks, open hats
 * and the 808 line. A shared helper enables the tracks, builds a plan of base bars and seeds a new
 * random source, so a run depends on the project, the touched lanes and the seed. Dense source
 * lanes and high density give the random choices many chances, and the tests then check rules that
 * hold for whatever was written, along with the note caps.
 */
#include "RapTestSupport.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

namespace
{
    // Steps count through the whole pattern and do not restart at each bar, so 4 bars give steps 0
    // to 63. A source hit on every step lets a test see which positions the pass picks or refuses.
    std::vector<NoteEvent> everyStep (int pitch, int bars, bool ghost = false)
    {
        std::vector<NoteEvent> notes;

        for (int s = 0; s < bars * 16; ++s)
            notes.push_back (makeNote (pitch, s, 1, 100, 0, ghost));

        return notes;
    }

    // Runs the pass with every lane enabled and a plan of base bars.
    void runSupport (PatternProject& project, const RapLaneTypes& touched, std::uint32_t seed)
    {
        // Enabling comes first because the pass rewrites enabled lanes only; a lane the default
        // project leaves off would otherwise look empty for the wrong reason.
        for (auto& track : project.tracks)
            track.enabled = true;

        const auto& record = rapSubstyleProfile (project.settings.rapSubstyle);
        RandomSource rng (seed);
        // The plan keeps at least one entry even when the project has no bars.
        RapEngine().generateSupportLanes (project, record, BarRolePlan ((size_t) std::max (1, project.settings.bars), 0), rng, touched);
    }
} // namespace

TEST (RapSupport, AGhostSnareGetsOnlyAGhostClapOneStepEarlier)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        auto project = makeRapProject (2, 1, 4);
        project.settings.densityAmount = 1.0f;
        requireTrack (project, LaneType::Snare).notes = everyStep (38, 4, true);
        runSupport (project, { LaneType::ClapGhost }, seed);

        for (const auto& n : requireTrack (project, LaneType::ClapGhost).notes)
        {
            // With ghost snares as the only source, a clap that is not a ghost would mean the pass
            // had layered a full clap on a ghost hit.
            EXPECT_TRUE (n.isGhost);
            EXPECT_EQ (n.microOffset, 2);
        }
    }

    // A snare on step 0 gets its ghost clap on step 0 too.
    bool seen = false;

    // Whether the clap appears is up to chance, so the loop tries seeds until one yields it. The
    // flag makes the test fail if none of the 200 does, since the step check would then never have
    // run.
    for (std::uint32_t seed = 1; seed <= 200 && ! seen; ++seed)
    {
        auto project = makeRapProject (2, 1, 1);
        requireTrack (project, LaneType::Snare).notes = { makeNote (38, 0, 1, 40, 0, true) };
        runSupport (project, { LaneType::ClapGhost }, seed);
        const auto& claps = requireTrack (project, LaneType::ClapGhost).notes;

        if (! claps.empty())
        {
            // One step before step 0 would be -1, so the clap is held at the start of the pattern.
            EXPECT_EQ (claps.front().step, 0);
            seen = true;
        }
    }

    EXPECT_TRUE (seen);
}

TEST (RapSupport, ClapLayersSitOnTheSnareAndGhostKicksBeforeTheKick)
{
    auto project = makeRapProject (2, 1, 16);
    project.settings.densityAmount = 1.0f;
    requireTrack (project, LaneType::Snare).notes = everyStep (38, 16);
    requireTrack (project, LaneType::Kick).notes = everyStep (36, 16);
    runSupport (project, { LaneType::ClapGhost, LaneType::GhostKick }, 8);

    const auto& record = rapSubstyleProfile (2);
    const auto& claps = requireTrack (project, LaneType::ClapGhost).notes;
    ASSERT_FALSE (claps.empty());

    for (const auto& n : claps)
    {
        EXPECT_EQ (n.pitch, 39);

        // Ghost and full claps share this lane. Only the full ones carry offset 3 and a velocity
        // tied to the snare range, from 6 below its minimum to 2 below its maximum.
        if (! n.isGhost)
        {
            EXPECT_EQ (n.microOffset, 3);
            EXPECT_TRUE (n.velocity >= record.snareVelocityMin - 6 && n.velocity <= record.snareVelocityMax - 2);
        }
    }

    const auto& ghosts = requireTrack (project, LaneType::GhostKick).notes;
    ASSERT_FALSE (ghosts.empty());

    for (const auto& n : ghosts)
    {
        EXPECT_TRUE (n.isGhost);
        EXPECT_EQ (n.pitch, 35);
        // Kicks on 0 and 8 of a bar make no ghost, so none lands on 15 or 7.
        EXPECT_NE (n.step % 16, 15);
        EXPECT_NE (n.step % 16, 7);
    }
}

TEST (RapSupport, EastCoastNeverWritesAn808Line)
{
    // Even full density with a kick on every step and raised coupling must leave the lane empty,
    // so the rule belongs to the substyle and not to the amounts.
    for (float density : { 0.0f, 0.5f, 1.0f })
    {
        auto project = makeRapProject (0, 1, 4);
        project.settings.densityAmount = density;
        project.styleControls.styleMultipliers[23] = 2.0f; // low-end coupling at its top
        requireTrack (project, LaneType::Kick).notes = everyStep (36, 4);
        runSupport (project, { LaneType::Sub808 }, 5);
        EXPECT_TRUE (requireTrack (project, LaneType::Sub808).notes.empty()) << density;
    }
}

TEST (RapSupport, CapsOfThePercussionAndThe808Line)
{
    struct PercCase
    {
        int bars, cap;
    };

    // The expected caps follow four notes for each full pair of bars and one for an odd bar left
    // over: 5 bars give 2 * 4 + 1 = 9.
    for (const auto& c : { PercCase { 1, 1 }, PercCase { 2, 4 }, PercCase { 3, 5 }, PercCase { 4, 8 }, PercCase { 5, 9 }, PercCase { 16, 32 } })
        EXPECT_EQ (rapPercCap (c.bars), c.cap) << c.bars;

    struct SubCase
    {
        int substyleIndex, bars, cap;
    };

    for (const auto& c : { SubCase { 5, 4, 8 }, SubCase { 2, 3, 9 }, SubCase { 6, 4, 4 }, SubCase { 1, 3, 6 } })
    {
        // The cap function takes the id stored in the record, not the index used to look the
        // record up. The expected values come to two notes a bar for indices 1 and 5, three for 2
        // and one for 6.
        EXPECT_EQ (rapSub808Cap (c.bars, rapSubstyleProfile (c.substyleIndex).id), c.cap) << nameOf (c.substyleIndex);

        // A kick on every step makes far more candidates than the cap lets through (DirtySouthClassic
        // writes no line at all).
        auto project = makeRapProject (c.substyleIndex, 1, c.bars);
        project.settings.densityAmount = 1.0f;
        requireTrack (project, LaneType::Kick).notes = everyStep (36, c.bars);
        runSupport (project, { LaneType::Sub808 }, 12);

        const auto& line = requireTrack (project, LaneType::Sub808).notes;
        // The count must equal the cap, not just stay under it: 4 bars offer 64 kicks, and index 5
        // keeps 8 notes.
        EXPECT_EQ ((int) line.size(), c.substyleIndex == 2 ? 0 : c.cap) << nameOf (c.substyleIndex);
    }
}

TEST (RapSupport, The808LineFollowsTheKeyAndTheKicks)
{
    auto project = makeRapProject (5, 1, 2); // RnBRap: two-step notes, leaps
    project.settings.densityAmount = 1.0f;
    project.settings.keyRoot = 11;
    requireTrack (project, LaneType::Kick).notes = { makeNote (36, 0, 1, 100, 0, false), makeNote (36, 8, 1, 100, 0, false), makeNote (36, 16, 1, 100, 0, false) };

    for (std::uint32_t seed = 1; seed <= 20; ++seed)
    {
        runSupport (project, { LaneType::Sub808 }, seed);

        for (const auto& n : requireTrack (project, LaneType::Sub808).notes)
        {
            // Key root 11 puts the root at 36 + 11 = 47. The other two pitches are the leaps, a
            // fifth up (47 + 7 = 54) and an octave up (47 + 12 = 59).
            EXPECT_TRUE (n.pitch == 47 || n.pitch == 54 || n.pitch == 59) << n.pitch;
            EXPECT_EQ (n.length, 2);
            EXPECT_TRUE (n.step == 0 || n.step == 8 || n.step == 16);
        }
    }
}

TEST (RapSupport, OnlyTouchedEnabledUnlockedLanesAreRewritten)
{
    auto project = makeRapProject (1, 1, 2);
    requireTrack (project, LaneType::HiHat).notes = everyStep (42, 2);
    requireTrack (project, LaneType::OpenHat).notes = { makeNote (46, 5, 1, 90, 0, false) };
    requireTrack (project, LaneType::Ride).notes = { makeNote (51, 5, 1, 90, 0, false) };
    requireTrack (project, LaneType::Cymbal).notes = { makeNote (49, 0, 1, 90, 0, false) };
    requireTrack (project, LaneType::Cymbal).locked = true;
    const auto before = project;

    runSupport (project, { LaneType::Ride, LaneType::Cymbal }, 3);

    // Only the notes are compared, because runSupport switches tracks on after the copy was taken
    // and whole tracks could differ.
    EXPECT_EQ (requireTrack (project, LaneType::OpenHat).notes, requireTrack (before, LaneType::OpenHat).notes);
    // Being touched is enough to clear the old note, even when nothing new is written in its
    // place.
    EXPECT_TRUE (requireTrack (project, LaneType::Ride).notes.empty());
    EXPECT_EQ (requireTrack (project, LaneType::Cymbal).notes, requireTrack (before, LaneType::Cymbal).notes);

    // WestCoast derives open hats from the hats: same step and offset, within its velocity range.
    runSupport (project, { LaneType::OpenHat }, 3);
    const auto& record = rapSubstyleProfile (1);

    for (const auto& n : requireTrack (project, LaneType::OpenHat).notes)
    {
        EXPECT_EQ (n.pitch, 46);
        EXPECT_EQ (n.length, 1); // two steps only on an ending bar, and the plan here has none
        // The upper limit is cut to 127, the highest MIDI velocity, in case the record's maximum
        // plus 2 goes past it.
        EXPECT_TRUE (n.velocity >= record.hatVelocityMin + 6 && n.velocity <= std::min (127, record.hatVelocityMax + 2));
    }
}
