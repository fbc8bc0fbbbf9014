#include "DustgrooveFinishTestSupport.h"

#include <algorithm>

using namespace dsg;
using namespace dsg::finishtest;

namespace
{
    PatternProject jazzyProject (int bars, int seed)
    {
        auto project = finishProject (jazzyIndex, bars, seed, 56.0f);
        project.settings.bpm = 94.0f; // swing delay 147 ticks
        return project;
    }

    const NoteEvent& noteAt (const std::vector<NoteEvent>& notes, int step)
    {
        const auto found = std::find_if (notes.begin(), notes.end(), [step] (const NoteEvent& n)
                                         { return n.step == step; });
        EXPECT_NE (found, notes.end()) << step;
        return *found;
    }
} // namespace

TEST (DustgrooveJazzyDusty, JazzyHatPlaysTheRideFigureAndTheRideGoesQuiet)
{
    auto project = jazzyProject (2, 7);
    laneIn (project, LaneType::Ride).notes = { hit (0, 90, 51), hit (2, 90, 51) };
    laneIn (project, LaneType::HiHat).notes = { hit (1, 90, 42), hit (3, 90, 42) };

    shapeJazzyLanes (project, profileAt (jazzyIndex), allLaneTypes());

    EXPECT_TRUE (laneIn (project, LaneType::Ride).notes.empty());

    const auto& hats = laneIn (project, LaneType::HiHat).notes;
    EXPECT_EQ (stepsOf (hats), (std::vector<int> { 0, 4, 6, 8, 12, 14, 16, 20, 22, 24, 28, 30 }));

    // Jazzy hats run 54..92: + 22 on 0 and 8, + 28 on 4 and 12, + 15 on 6 and 14; timed as a ride.
    for (const auto& n : hats)
    {
        const auto p = n.step % 16;
        EXPECT_EQ (n.velocity, 54 + ((p == 0 || p == 8) ? 22 : (p == 4 || p == 12) ? 28
                                                                                   : 15));
        EXPECT_EQ (n.microOffset, dustgrooveMicroOffset (dustgrooveJazzyId, LaneType::Ride, hit (n.step, 1, 42), 147, 7));
    }

    EXPECT_TRUE (noteAt (hats, 6).microOffset >= 143 && noteAt (hats, 6).microOffset <= 151);
}

TEST (DustgrooveJazzyDusty, JazzyCymbalsMarkTheBackbeatsAtFixedVelocities)
{
    // Seed 1: the bar-0 draw of position 6 is below 0.18, that of 14 is not.
    auto project = jazzyProject (1, 1);
    laneIn (project, LaneType::Cymbal).notes = { hit (4, 120, 57), hit (6, 120, 57), hit (9, 120, 57), hit (14, 120, 57) };

    shapeJazzyLanes (project, profileAt (jazzyIndex), allLaneTypes());

    const auto& cymbals = laneIn (project, LaneType::Cymbal).notes;
    ASSERT_EQ (stepsOf (cymbals), (std::vector<int> { 4, 6, 12 }));
    EXPECT_EQ (cymbals[0].velocity, 34);
    EXPECT_EQ (cymbals[1].velocity, 25);
    EXPECT_EQ (cymbals[2].velocity, 38);

    for (const auto& n : cymbals)
    {
        EXPECT_EQ (n.pitch, 49);
        EXPECT_EQ (n.microOffset, dustgrooveMicroOffset (dustgrooveJazzyId, LaneType::HiHat, hit (n.step, 1, 49), 147, 1));
    }
}

TEST (DustgrooveJazzyDusty, JazzyKicksAreSoftQuartersWithSyncopations)
{
    // Seed 1: bar 1's syncopation gate draw is 0.84 (closed); the last bar always plays its row,
    // row 4 = {15} here.
    auto project = jazzyProject (3, 1);
    auto& kick = laneIn (project, LaneType::Kick);

    for (int b = 0; b < 3; ++b)
        for (const auto f : { 0, 4, 8, 12 })
            kick.notes.push_back (hit (b * 16 + f, 120));

    shapeJazzyLanes (project, profileAt (jazzyIndex), allLaneTypes());

    EXPECT_EQ (positionsInBar (kick.notes, 1), (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_EQ (positionsInBar (kick.notes, 2), (std::vector<int> { 0, 4, 8, 12, 15 }));

    // Jazzy kicks run 48..92: quarters at + 12 and + 8 (at most 66), syncopations at + 17..25 within 58..76.
    for (const auto& n : kick.notes)
    {
        const auto p = n.step % 16;

        if (p % 4 == 0)
            EXPECT_EQ (n.velocity, (p == 0 || p == 8) ? 60 : 56);
        else
            EXPECT_TRUE (n.velocity >= 65 && n.velocity <= 73) << n.step;
    }
}

TEST (DustgrooveJazzyDusty, JazzySnaresBecomeBackbeatsAndGhostFigures)
{
    struct Case
    {
        int seed;
        std::vector<int> ghosts;
    };

    // Both seeds pick ghost row {2, 6, 14}; seed 11's draw for position 2 exceeds 0.42, seed 9's
    // does not. The old note on 7 becomes a ghost.
    const Case cases[] { { 11, { 6, 7, 14 } }, { 9, { 2, 6, 7, 14 } } };

    for (const auto& c : cases)
    {
        auto project = jazzyProject (1, c.seed);
        auto& snare = laneIn (project, LaneType::Snare);
        snare.notes = { hit (4, 120, 40), hit (7, 70, 40) };

        shapeJazzyLanes (project, profileAt (jazzyIndex), allLaneTypes());

        std::vector<int> ghosts;

        for (const auto& n : snare.notes)
        {
            EXPECT_EQ (n.pitch, 38);

            if (n.isGhost)
                ghosts.push_back (n.step);
        }

        EXPECT_EQ (ghosts, c.ghosts) << c.seed;
        // Jazzy snares run 72..104: a plain backbeat on 4 gets + 18; 70 - 10 stays inside the ghosts' 32..58.
        EXPECT_EQ (noteAt (snare.notes, 4).velocity, 90);
        EXPECT_FALSE (noteAt (snare.notes, 4).isGhost);
        EXPECT_EQ (noteAt (snare.notes, 7).velocity, 58);
    }
}

TEST (DustgrooveJazzyDusty, JazzyCompanionsAreFilteredAndCapped)
{
    auto project = jazzyProject (1, 3);
    laneIn (project, LaneType::OpenHat).notes = { hit (2, 80, 46), hit (6, 90, 46), hit (15, 80, 46), hit (10, 60, 46) };
    laneIn (project, LaneType::ClapGhost).notes = { hit (12, 80, 39), hit (3, 50, 39), hit (6, 50, 39), hit (9, 50, 39) };

    shapeJazzyLanes (project, profileAt (jazzyIndex), allLaneTypes());

    // Open hats on 6, 10, 14 and 15 only, two in the last bar.
    EXPECT_EQ (stepsOf (laneIn (project, LaneType::OpenHat).notes), (std::vector<int> { 6, 15 }));

    // Every clap becomes a ghost; three kept in the last bar (6 +120, 3 +80, and 12 on velocity).
    const auto& claps = laneIn (project, LaneType::ClapGhost).notes;
    EXPECT_EQ (stepsOf (claps), (std::vector<int> { 3, 6, 12 }));
    EXPECT_TRUE (std::all_of (claps.begin(), claps.end(), [] (const NoteEvent& n)
                              { return n.isGhost; }));
}

TEST (DustgrooveJazzyDusty, DustyHatFillReachesThreeOffBeatsThenSixEighths)
{
    auto project = finishProject (dustyIndex, 2, 5);
    auto& hats = laneIn (project, LaneType::HiHat);
    hats.notes = { hit (0, 70, 42), hit (4, 70, 42), hit (8, 70, 42), hit (12, 70, 42) };

    shapeDustyLanes (project, profileAt (dustyIndex), allLaneTypes());

    // Bar 0: 2, 6 and 10 complete three off-beats, and seven eighths leave 14 empty. Bar 1 (empty):
    // 2, 6, 10, then 0, 4, 8.
    EXPECT_EQ (positionsInBar (hats.notes, 0), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12 }));
    EXPECT_EQ (positionsInBar (hats.notes, 1), (std::vector<int> { 0, 2, 4, 6, 8, 10 }));

    // Dusty hats run 50..88: fills at + 24 and + 16, then re-weighted (+ 4 on quarters, - 2 off).
    EXPECT_EQ (noteAt (hats.notes, 2).velocity, 50 + 16 - 2);
    EXPECT_EQ (noteAt (hats.notes, 16).velocity, 50 + 24 + 4);
    EXPECT_EQ (noteAt (hats.notes, 0).velocity, 70 + 4);
}

TEST (DustgrooveJazzyDusty, DustyKicksLeaveTheBackbeatsForTheDownbeats)
{
    auto project = finishProject (dustyIndex, 4, 5);
    auto& kick = laneIn (project, LaneType::Kick);
    kick.notes = { hit (16, 90), hit (20, 90), hit (60, 90) };

    shapeDustyLanes (project, profileAt (dustyIndex), allLaneTypes());

    // Dusty kicks run 82..104: the old downbeat is re-weighted (+ 5), the new ones enter at + 10.
    EXPECT_EQ (stepsOf (kick.notes), (std::vector<int> { 0, 16, 32, 48 }));
    EXPECT_EQ (noteAt (kick.notes, 16).velocity, 95);
    EXPECT_EQ (noteAt (kick.notes, 0).velocity, 92);
    EXPECT_EQ (noteAt (kick.notes, 32).pitch, 36);

    // A locked kick lane is neither cleared of backbeats nor given downbeats.
    auto locked = finishProject (dustyIndex, 4, 5);
    auto& lockedKick = laneIn (locked, LaneType::Kick);
    lockedKick.locked = true;
    lockedKick.notes = { hit (20, 90), hit (16, 90) };
    shapeDustyLanes (locked, profileAt (dustyIndex), allLaneTypes());
    EXPECT_EQ (lockedKick.notes, (std::vector<NoteEvent> { hit (20, 90), hit (16, 90) }));
}

TEST (DustgrooveJazzyDusty, DustyOnlySortsHatFxAndCapsTheCompanions)
{
    auto project = finishProject (dustyIndex, 1, 5);
    laneIn (project, LaneType::HatFX).notes = { hit (9, 70, 44, false, 13), hit (3, 70, 44, false, -7), hit (9, 60, 44) };
    auto& ride = laneIn (project, LaneType::Ride);

    for (int step = 0; step < 10; ++step)
        ride.notes.push_back (hit (step, 80, 51));

    shapeDustyLanes (project, profileAt (dustyIndex), allLaneTypes());

    EXPECT_EQ (laneIn (project, LaneType::HatFX).notes, (std::vector<NoteEvent> { hit (3, 70, 44, false, -7), hit (9, 70, 44, false, 13) }));

    // The ride keeps seven in its last bar: the even positions (+ 120) first, then 1 and 3.
    EXPECT_EQ (stepsOf (ride.notes), (std::vector<int> { 0, 1, 2, 3, 4, 6, 8 }));
}
