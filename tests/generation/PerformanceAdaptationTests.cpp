#include "generation/PerformanceAdaptation.h"

#include "PassTestHelpers.h"

#include <gtest/gtest.h>

using namespace dsg;
using namespace dsg::testing;

namespace
{
    GenerationSettings baseSettings (int genre, int bars = 1)
    {
        GenerationSettings s;
        s.genre = genre;
        s.bars = bars;
        s.swingPercent = 56.0f;
        s.velocityAmount = 0.5f;
        s.timingAmount = 0.4f;
        s.humanizeAmount = 0.3f;
        s.densityAmount = 1.0f;
        return s;
    }

    LaneTrack sub808Lane (std::vector<NoteEvent> notes)
    {
        auto track = lane (LaneType::Sub808);
        track.sub808Notes = toSub808Notes (notes);
        track.notes = std::move (notes);
        return track;
    }

    // A project whose lanes all take their baselines under the given settings.
    PatternProject projectWith (std::vector<LaneTrack> lanes, const GenerationSettings& base)
    {
        PatternProject project;
        project.settings = base;
        project.tracks = std::move (lanes);
        std::set<int> types;

        for (const auto& track : project.tracks)
            types.insert (track.type);

        project.capturePerformanceBase (types);
        return project;
    }

    // Two bars of every kind of lane, with offsets, ghosts and roles.
    PatternProject grooveProject (int genre)
    {
        std::vector<NoteEvent> hats, snares, kicks, ghosts, bass;

        for (int step = 0; step < 32; ++step)
            hats.push_back (note (step, 42, 70 + step, step % 4 == 0 ? "" : "support", (step % 5) - 2));

        for (int step : { 4, 12, 15, 20, 28 })
            snares.push_back (note (step, 38, 110, step % 8 == 4 ? "backbone" : "ghost", step == 15 ? -30 : 6, step == 15));

        for (int step : { 0, 3, 8, 10, 16, 19, 24, 30 })
            kicks.push_back (note (step, 36, 118, step % 8 == 0 ? "anchor" : "", step == 3 ? 100 : -4));

        for (int step : { 6, 14, 22 })
            ghosts.push_back (note (step, 35, 40, "ghost", 12, true));

        for (int step : { 0, 3, 6, 8, 11, 16, 22, 24, 27, 30 })
            bass.push_back (note (step, 34 + step % 5, 105, step % 8 == 0 ? "" : "move", 3));

        return projectWith ({ lane (LaneType::HiHat, hats),
                              lane (LaneType::Snare, snares),
                              lane (LaneType::Kick, kicks),
                              lane (LaneType::GhostKick, ghosts),
                              sub808Lane (bass) },
                            baseSettings (genre, 2));
    }

    // The baseline as a re-shaping without moves shows it: offsets outside the lane type's range come
    // back clamped (the grooveProject kick's 100 to 72).
    std::vector<NoteEvent> unmovedBaseline (const LaneTrack& track)
    {
        auto expected = track.baseNotes;

        if (track.type == LaneType::Kick)
            expected[1].microOffset = 72;

        return expected;
    }

    GenerationSettings movedControls (GenerationSettings s)
    {
        s.swingPercent += 8.0f;
        s.velocityAmount -= 0.3f;
        s.timingAmount += 0.4f;
        s.humanizeAmount += 0.5f;
        s.densityAmount -= 0.4f;
        return s;
    }
} // namespace

TEST (AdaptationPerformance, ControlsComingBackRestoreTheBaseline)
{
    for (int genre = 0; genre < 4; ++genre)
    {
        auto project = grooveProject (genre);
        const auto base = project.settings;

        project.reapplyPerformanceParams (movedControls (base));

        for (const auto& track : project.tracks)
            EXPECT_NE (track.notes, track.baseNotes) << genre << "/" << track.type;

        project.reapplyPerformanceParams (base);

        for (const auto& track : project.tracks)
        {
            EXPECT_EQ (track.notes, unmovedBaseline (track)) << genre << "/" << track.type;

            if (track.type == LaneType::Sub808)
            {
                EXPECT_EQ (track.sub808Notes, track.sub808BaseNotes);
            }
        }
    }
}

TEST (AdaptationPerformance, LanesThatAreNotReshaped)
{
    auto project = grooveProject (0);
    auto moved = movedControls (project.settings);

    // A higher density alone shows the whole baseline unchanged.
    auto denser = project.settings;
    denser.densityAmount = 1.0f;
    project.settings.densityAmount = 0.6f;
    project.capturePerformanceBase ({ LaneType::HiHat, LaneType::Snare, LaneType::Kick, LaneType::GhostKick, LaneType::Sub808 });
    project.reapplyPerformanceParams (denser);

    for (const auto& track : project.tracks)
        EXPECT_EQ (track.notes, unmovedBaseline (track)) << track.type;

    // A locked lane keeps whatever it holds; a lane with stored settings and an empty baseline empties.
    project.tracks[0].locked = true;
    project.tracks[0].notes.resize (3);
    const auto lockedNotes = project.tracks[0].notes;
    project.tracks[1].baseNotes.clear();

    project.reapplyPerformanceParams (moved);
    EXPECT_EQ (project.tracks[0].notes, lockedNotes);
    EXPECT_TRUE (project.tracks[1].notes.empty());
}

TEST (AdaptationPerformance, DrumThinningKeepsAnchorsAndIsNoteLocal)
{
    std::vector<NoteEvent> hats;

    for (int step = 0; step < 16; ++step)
        hats.push_back (note (step, 42, 90, step == 6 ? "backbone" : "", 0));

    auto hatLane = lane (LaneType::HiHat, hats);
    hatLane.laneId = "custom:hats";

    for (int genre = 0; genre < 4; ++genre)
    {
        auto project = projectWith ({ hatLane }, baseSettings (genre));
        project.authoring.noteMetadata["custom:hats"] = { { 9, 0, 42, 1, false, true, 0 } };

        for (float density : { 0.0f, 0.35f, 0.7f })
        {
            auto current = project.settings;
            current.densityAmount = density;
            project.reapplyPerformanceParams (current);
            const auto kept = stepsOf (project.tracks[0].notes);

            // The backbone's importance is 1.0, but Trap and Drill take 0.08 / 0.1 off susceptible hats.
            const auto survivors = genre < 2 ? std::vector<int> { 6, 9 } : std::vector<int> { 9 };

            for (int step : survivors)
                EXPECT_NE (std::find (kept.begin(), kept.end(), step), kept.end()) << genre;

            if (density == 0.0f)
            {
                EXPECT_EQ (kept, survivors) << genre;
            }

            // Each note's fate is its own: alone in the lane it fares the same.
            for (const auto& n : hats)
            {
                auto solo = project;
                solo.tracks[0].baseNotes = { n };
                solo.reapplyPerformanceParams (current);
                const bool keptInFull = std::find (kept.begin(), kept.end(), n.step) != kept.end();
                EXPECT_EQ (solo.tracks[0].notes.size() == 1, keptInFull) << genre << "/" << density << "/" << n.step;
            }
        }
    }
}

TEST (AdaptationPerformance, Sub808ThinsByRankAndStretchesTheKeptNotes)
{
    // Eight unprotected notes; the two "hold" notes outrank the "fill" notes, so density 1 -> 0
    // (t = 0.85, keep = ceil (8 x 0.15) = 2) keeps exactly them.
    struct Case
    {
        int secondHoldStep;
        bool firstGlides;
        int firstLength, secondLength;
        bool legato;
    };

    const Case cases[] = {
        { 11, true, 8, 4, false }, // apart: the first lasts up to the second, the second over the dropped 13, 14
        { 5, true, 3, 10, true }, // neighbours gliding: one step into the next
        { 5, false, 2, 10, false }, // neighbours without glide: exactly up to the next
    };

    for (const auto& c : cases)
    {
        std::vector<NoteEvent> bass;

        for (int step : { 1, 3, 5, 6, 9, 11, 13, 14 })
        {
            auto n = note (step, 34, 100, step == 3 || step == c.secondHoldStep ? "hold" : "fill");
            n.length = step == 3 ? 3 : 1;
            n.glideToNext = step == 3 && c.firstGlides;
            bass.push_back (n);
        }

        auto project = projectWith ({ sub808Lane (bass) }, baseSettings (0));
        auto current = project.settings;
        current.densityAmount = 0.0f;
        project.reapplyPerformanceParams (current);

        const auto& kept = project.tracks[0].sub808Notes;
        ASSERT_EQ (kept.size(), 2u) << c.secondHoldStep;
        EXPECT_EQ (kept[0].step, 3);
        EXPECT_EQ (kept[1].step, c.secondHoldStep);
        EXPECT_EQ (kept[0].length, c.firstLength) << c.secondHoldStep;
        EXPECT_EQ (kept[1].length, c.secondLength) << c.secondHoldStep;
        EXPECT_EQ (kept[0].isLegato, c.legato);
        EXPECT_EQ (kept[0].glideToNext, c.legato);
        EXPECT_EQ (kept[1].isSlide, c.legato);
        EXPECT_FALSE (kept[1].glideToNext);
        EXPECT_EQ (project.tracks[0].notes, toNoteEvents (kept));
    }
}

TEST (AdaptationPerformance, Sub808KeepsProtectedNotesAndAtLeastOne)
{
    // Trap 808 notes on steps 0 and 8 of each bar have grid weight 0.94 and are protected.
    std::vector<NoteEvent> bass;

    for (int step : { 0, 2, 8, 11, 16, 19, 24, 27 })
        bass.push_back (note (step, 34, 100, "fill"));

    auto project = projectWith ({ sub808Lane (bass), sub808Lane ({ note (5, 34, 100, "fill") }) }, baseSettings (2, 2));
    auto current = project.settings;
    current.densityAmount = 0.0f;
    project.reapplyPerformanceParams (current);

    EXPECT_EQ (stepsOf (project.tracks[0].notes), (std::vector<int> { 0, 8, 16, 24 }));
    EXPECT_EQ (stepsOf (project.tracks[1].notes), (std::vector<int> { 5 }));
}

TEST (AdaptationPerformance, AnchorsResistTheMoves)
{
    // Trap kick on the downbeat: anchor 1, velocity floor 1, vScale 0.52: +1 velocity gives
    // rnd (11 x 0.92 x 0.52) = +5; an off-grid kick (anchor and floor 0.35) gives -3. Its timingFree of
    // 0.118 keeps a full humanize move below half a tick.
    auto project = projectWith ({ lane (LaneType::Kick, { note (0, 36, 100), note (2, 36, 100) }) }, baseSettings (2));

    auto louder = project.settings;
    louder.velocityAmount += 1.0f;
    project.reapplyPerformanceParams (louder);
    EXPECT_EQ (project.tracks[0].notes[0].velocity, 105);
    EXPECT_EQ (project.tracks[0].notes[1].velocity, 97);

    auto looser = project.settings;
    looser.humanizeAmount = 1.0f;
    looser.timingAmount = 1.0f;
    project.reapplyPerformanceParams (looser);
    EXPECT_EQ (project.tracks[0].notes[0].microOffset, 0);
}

TEST (AdaptationPerformance, SwingMovesHatOffbeatsByTheirShare)
{
    // Dustgroove hats: anchor 0.35, swingFree 1 - 0.35 x 0.45 x 0.78; +10 swing moves by
    // rnd (10 x 7 x 1.42 x share x swingFree): 87 on odd sixteenths, 54 on p = 2, 6, 10, 14, 0 on quarters.
    std::vector<NoteEvent> hats;

    for (int step = 0; step < 8; ++step)
        hats.push_back (note (step, 42, 90));

    auto project = projectWith ({ lane (LaneType::HiHat, hats) }, baseSettings (0));
    auto swung = project.settings;
    swung.swingPercent += 10.0f;
    project.reapplyPerformanceParams (swung);

    std::vector<int> offsets;

    for (const auto& n : project.tracks[0].notes)
        offsets.push_back (n.microOffset);

    EXPECT_EQ (offsets, (std::vector<int> { 0, 87, 54, 87, 0, 87, 54, 87 }));
}

TEST (AdaptationPerformance, PreparedScratchKeepsEveryListInPlace)
{
    auto project = grooveProject (3);
    PerformanceAdaptationScratch scratch;
    scratch.prepare (project);

    std::vector<const void*> buffers { scratch.ranks.data(), scratch.work.data() };

    for (const auto& track : project.tracks)
        for (const void* data : { (const void*) track.notes.data(), (const void*) track.sub808Notes.data() })
            buffers.push_back (data);

    auto current = project.settings;

    for (float density : { 0.9f, 0.1f, 0.5f, 1.0f, 0.0f })
    {
        current.densityAmount = density;
        current.humanizeAmount = density;
        project.reapplyPerformanceParams (current, scratch);
    }

    std::vector<const void*> after { scratch.ranks.data(), scratch.work.data() };

    for (const auto& track : project.tracks)
        for (const void* data : { (const void*) track.notes.data(), (const void*) track.sub808Notes.data() })
            after.push_back (data);

    EXPECT_EQ (after, buffers);
}
