/*
 * Runs the EastCoast, WestCoast, DirtySouth and GermanStreet shapers on prefilled projects and
 * checks which steps, pitches and velocities remain. shaperProject enables and fills the lanes,
 * shape picks the shaper from the record's id, and stepsInBar reduces the result to the distinct
 * steps of one bar. Several seeds are tried, and where a bar can take more than one pattern the
 * checks accept either. Locked, disabled and untouched lanes have to keep their notes.
 */
#include "RapTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace dsg;
using namespace dsg::raptest;
using test::requireTrack;

namespace
{
    const RapLaneTypes allLanes { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // A project straight into a shaper: every lane enabled, some notes of earlier passes in each.
    PatternProject shaperProject (int substyleIndex, int seed, int bars, float density)
    {
        auto project = makeRapProject (substyleIndex, seed, bars);
        project.settings.densityAmount = density;

        for (auto& track : project.tracks)
        {
            track.enabled = true;

            // Every third step gets a note, and odd steps are ghosts: 0 plain, 3 ghost, 6 plain, 9
            // ghost. A shaper that failed to clear a lane would leave these steps behind for the
            // tests to find.
            for (int s = 0; s < bars * 16; s += 3)
                track.notes.push_back (makeNote (laneDefaultNote (track.type, 40), s, 1, 70, 0, s % 2 == 1));
        }

        return project;
    }

    void shape (PatternProject& project, const RapLaneTypes& touched = allLanes)
    {
        const auto& record = rapSubstyleProfile (project.settings.rapSubstyle);
        RapEngine engine;

        // The choice follows the record's id, and an id without a shaper leaves the project as it
        // is.
        switch (record.id)
        {
            case 0:
                engine.shapeEastCoast (project, record, touched);
                break;
            case 1:
                engine.shapeWestCoast (project, record, touched);
                break;
            case 2:
                engine.shapeDirtySouthClassic (project, record, touched);
                break;
            case 3:
                engine.shapeGermanStreetRap (project, record, touched);
                break;
            default:
                break;
        }
    }

    // A set counts a step once however many notes lie on it, so size checks on the result limit
    // steps, not notes. Step 26 belongs to bar 1 and is returned as 10.
    std::set<int> stepsInBar (const std::vector<NoteEvent>& notes, int bar)
    {
        std::set<int> steps;

        for (const auto& n : notes)
            if (n.step / 16 == bar)
                steps.insert (n.step % 16);

        return steps;
    }
} // namespace

TEST (RapShapeEastCoast, SparseSupportAndRowsByDensity)
{
    for (int seed : { 1, 77, 4242, 999999 })
    {
        auto project = shaperProject (0, seed, 4, 0.3f);
        shape (project);

        // At density 0.3 the hats use rows 0..2 without odd steps and the kick row 0 in every bar.
        for (int b = 0; b < 4; ++b)
        {
            for (auto s : stepsInBar (requireTrack (project, LaneType::HiHat).notes, b))
                EXPECT_EQ (s % 2, 0) << seed;

            EXPECT_EQ (stepsInBar (requireTrack (project, LaneType::Kick).notes, b), (std::set<int> { 0, 6, 10 })) << seed << " bar " << b;
        }

        const auto& claps = requireTrack (project, LaneType::ClapGhost).notes;
        // The one possible clap is a plain note on step 60, the 12 of the last of four bars.
        EXPECT_LE (claps.size(), 1u);

        for (const auto& n : claps)
        {
            EXPECT_EQ (n.step, 3 * 16 + 12);
            EXPECT_FALSE (n.isGhost);
        }

        EXPECT_TRUE (requireTrack (project, LaneType::OpenHat).notes.empty());
        EXPECT_TRUE (requireTrack (project, LaneType::Sub808).notes.empty());

        // A plain snare belongs on 4 or 12; ghosts may lie elsewhere.
        for (const auto& n : requireTrack (project, LaneType::Snare).notes)
            EXPECT_TRUE (n.step % 16 == 4 || n.step % 16 == 12 || n.isGhost);
    }
}

TEST (RapShapeEastCoast, ShapedLanesDoNotDependOnTheCounters)
{
    RapEngine engine;
    auto a = makeRapProject (0, 321, 4);
    // The copy is taken before generating, so that only the counters differ. Hats, kick and snare
    // must match; the other lanes are not compared.
    auto b = a;
    b.generationCounter = 9;
    b.mutationCounter = 4;
    engine.generate (a);
    engine.generate (b);

    for (int type : { LaneType::HiHat, LaneType::Kick, LaneType::Snare })
        EXPECT_EQ (requireTrack (a, type).notes, requireTrack (b, type).notes) << type;
}

TEST (RapShapeWestCoast, BusyLastBarAndThe808UnderTheKick)
{
    for (int seed : { 1, 12345, 999999 })
    {
        auto project = shaperProject (1, seed, 4, 0.8f);
        // Root 11 makes the 808's base note 36 + 11 = 47, with step 10 two semitones lower at 45.
        project.settings.keyRoot = 11;
        shape (project);

        // Rows 5 and 6 hold ten steps each; the last-bar cap of 10 keeps them all.
        const auto last = stepsInBar (requireTrack (project, LaneType::HiHat).notes, 3);
        EXPECT_TRUE (last == (std::set<int> { 0, 2, 4, 6, 8, 10, 11, 12, 14, 15 }) || last == (std::set<int> { 0, 2, 4, 6, 7, 8, 10, 12, 14, 15 })) << seed;

        for (int b = 0; b < 3; ++b)
            EXPECT_LE (stepsInBar (requireTrack (project, LaneType::HiHat).notes, b).size(), 9u);

        const auto& kick = requireTrack (project, LaneType::Kick).notes;
        const auto& sub = requireTrack (project, LaneType::Sub808).notes;
        ASSERT_FALSE (sub.empty());

        for (const auto& n : sub)
        {
            // The 808 has no step without a kick, so a kick moved or removed after the 808 is
            // written would leave a bass note on its own.
            EXPECT_TRUE (hasStep (kick, n.step));
            EXPECT_EQ (n.pitch, n.step % 16 == 10 ? 45 : 47);
            EXPECT_TRUE (n.step % 16 == 0 || n.step % 16 == 8 || n.step % 16 == 10);
        }

        // Claps on 4 (unless skipped) and 12 of every bar.
        for (int b = 0; b < 4; ++b)
            EXPECT_TRUE (stepsInBar (requireTrack (project, LaneType::ClapGhost).notes, b).count (12)) << b;
    }
}

TEST (RapShapeWestCoast, ALockedKickIsFollowedAsItIs)
{
    auto project = shaperProject (1, 5, 2, 0.5f);
    auto& kick = requireTrack (project, LaneType::Kick);
    kick.locked = true;
    // Of the steps 0, 3 and 26 the 808 takes 0 and 26, which is step 10 of bar 1; step 3 is not
    // one of its places 0, 8 and 10.
    kick.notes = { makeNote (36, 0, 1, 100, 0, false), makeNote (36, 3, 1, 100, 0, false), makeNote (36, 26, 1, 100, 0, false) };
    const auto lockedKick = kick.notes;
    auto& hat = requireTrack (project, LaneType::HiHat);
    hat.locked = true;
    const auto lockedHat = hat.notes;

    shape (project);

    EXPECT_EQ (requireTrack (project, LaneType::Kick).notes, lockedKick);
    EXPECT_EQ (requireTrack (project, LaneType::HiHat).notes, lockedHat);
    EXPECT_EQ (stepsOf (requireTrack (project, LaneType::Sub808).notes), (std::vector<int> { 0, 26 }));
    EXPECT_EQ (requireTrack (project, LaneType::Sub808).notes[1].pitch, 34); // keyRoot 0: 36 - 2 under step 10
}

TEST (RapShapeDirtySouth, The808IsSwitchedOffHatsGhostAndCymbals)
{
    for (int seed : { 1, 12345, 999999 })
    {
        auto project = shaperProject (2, seed, 4, 0.8f);
        auto& sub = requireTrack (project, LaneType::Sub808);
        // The 808 lane holds notes in four lists. They are filled here, so that a list the shaper
        // does not clear shows up.
        sub.sub808Notes = toSub808Notes (sub.notes);
        sub.sub808BaseNotes = sub.sub808Notes;
        sub.baseNotes = sub.notes;
        shape (project);

        const auto& after = requireTrack (project, LaneType::Sub808);
        EXPECT_FALSE (after.enabled);
        EXPECT_TRUE (after.notes.empty() && after.baseNotes.empty() && after.sub808Notes.empty() && after.sub808BaseNotes.empty());

        const auto& record = rapSubstyleProfile (2);

        for (const auto& n : requireTrack (project, LaneType::HiHat).notes)
        {
            if (n.step % 2 == 1)
            {
                EXPECT_TRUE (n.isGhost);
                EXPECT_LE (n.velocity, record.hatVelocityMin + 18);
            }
        }

        for (int b = 0; b < 4; ++b)
            EXPECT_LE (stepsInBar (requireTrack (project, LaneType::GhostKick).notes, b).size(), 1u);

        for (const auto& n : requireTrack (project, LaneType::Snare).notes)
        {
            if (n.isGhost)
            {
                EXPECT_TRUE (n.step % 16 == 3 || n.step % 16 == 11);
            }
        }

        // shaperProject put notes on this lane, so finding it empty means that the shaper cleared
        // it.
        EXPECT_TRUE (requireTrack (project, LaneType::HatFX).notes.empty());
    }

    // One bar: the cymbal lane is emptied and gets nothing; a locked 808 lane keeps its state.
    auto one = shaperProject (2, 3, 1, 0.5f);
    auto& sub = requireTrack (one, LaneType::Sub808);
    sub.locked = true;
    // This has to be a full copy, since sub refers to the lane that shape is about to work on.
    const auto lockedSub = sub;
    shape (one);
    EXPECT_TRUE (requireTrack (one, LaneType::Cymbal).notes.empty());
    EXPECT_TRUE (requireTrack (one, LaneType::Sub808).enabled);
    EXPECT_EQ (requireTrack (one, LaneType::Sub808).notes, lockedSub.notes);
}

TEST (RapShapeGermanStreet, QuietHatsPlainKicksAndClapsOnTwelve)
{
    for (int seed : { 1, 12345, 999999, 31337 })
    {
        for (float density : { 0.2f, 0.9f })
        {
            auto project = shaperProject (3, seed, 8, density);
            // The limit of 86 for the hats has to hold even with velocityAmount raised to 1.
            project.settings.velocityAmount = 1.0f;
            shape (project);

            for (const auto& n : requireTrack (project, LaneType::HiHat).notes)
                EXPECT_LE (n.velocity, 86);

            for (const auto& n : requireTrack (project, LaneType::ClapGhost).notes)
                EXPECT_EQ (n.step % 16, 12);

            for (const auto type : { LaneType::OpenHat, LaneType::Perc, LaneType::GhostKick, LaneType::ClapGhost })
                for (int b = 0; b < 8; ++b)
                    EXPECT_LE (stepsInBar (requireTrack (project, type).notes, b).size(), 1u);

            // Density 0.2 takes this branch and 0.9 skips it. Sparse bars use one of two kick
            // rows, 0 8 10 or 0 8 14, and keep the hats off odd steps.
            if (density < 0.32f)
            {
                for (int b = 0; b < 8; ++b)
                {
                    const auto steps = stepsInBar (requireTrack (project, LaneType::Kick).notes, b);
                    EXPECT_TRUE (steps == (std::set<int> { 0, 8, 10 }) || steps == (std::set<int> { 0, 8, 14 })) << seed << " bar " << b;

                    for (auto s : stepsInBar (requireTrack (project, LaneType::HiHat).notes, b))
                        EXPECT_EQ (s % 2, 0);
                }
            }

            EXPECT_FALSE (requireTrack (project, LaneType::Sub808).enabled);
            EXPECT_TRUE (requireTrack (project, LaneType::Cymbal).notes.empty());
        }
    }
}

TEST (RapShaper, OnlyTheFirstEnabledUnlockedTouchedTrackIsShaped)
{
    auto project = shaperProject (0, 1, 2, 0.5f);
    // Here auto makes a copy, which holds the notes from before shaping and stays valid when
    // push_back moves the tracks.
    auto second = requireTrack (project, LaneType::HiHat);
    second.laneId = "second hats";
    project.tracks.push_back (second);
    const auto untouchedSnare = requireTrack (project, LaneType::Snare).notes;

    shape (project, { LaneType::HiHat });

    // Two hat tracks now match the touched set; the earlier one in project.tracks is rewritten and
    // the later one left alone.
    EXPECT_NE (requireTrack (project, LaneType::HiHat).notes, second.notes);
    EXPECT_EQ (project.tracks.back().notes, second.notes);
    EXPECT_EQ (requireTrack (project, LaneType::Snare).notes, untouchedSnare); // not in the touched set

    // A disabled first hat track means no hat track is rewritten.
    auto disabled = shaperProject (0, 1, 2, 0.5f);
    requireTrack (disabled, LaneType::HiHat).enabled = false;
    const auto before = requireTrack (disabled, LaneType::HiHat).notes;
    // The default set touches the hats too, so the enabled flag alone keeps them from being
    // rewritten.
    shape (disabled);
    EXPECT_EQ (requireTrack (disabled, LaneType::HiHat).notes, before);
}
