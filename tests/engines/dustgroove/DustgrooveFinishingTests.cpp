#include "DustgrooveFinishTestSupport.h"

using namespace dsg;
using namespace dsg::finishtest;

TEST (DustgrooveFinishing, HashesMatchReferenceValues)
{
    // Reference values worked out independently from the hash definitions.
    EXPECT_EQ (unitHash (1, 0, 0, 881), 0.9509843587875366f);
    EXPECT_EQ (unitHash (12345, 3, 7, 509), 0.706069827079773f);
    EXPECT_EQ (unitHash (999999, 15, 15, 887), 0.7153883576393127f);

    // The last two hash to values at or above 2^31: the remainder is the unsigned one.
    EXPECT_EQ (microDraw (1 + 887, 0, 2, 191, 13), 7);
    EXPECT_EQ (microDraw (12345, 2, 5, 15, 7), 6);
    EXPECT_EQ (microDraw (0xFFFFFFFFu, 1, 3, 220, 9), 8);

    for (std::uint32_t seed = 1; seed < 400; seed += 7)
    {
        for (int position = 0; position < stepsPerBar; ++position)
        {
            const auto u = unitHash (seed, 3, position, 211);
            EXPECT_TRUE (u >= 0.0f && u < 1.0f);
            EXPECT_EQ (u, unitHash (seed, 3, position, 211));
            const auto j = microDraw (seed, 3, position, 9, 13);
            EXPECT_TRUE (j >= 0 && j < 13);
        }
    }
}

TEST (DustgrooveFinishing, ClampTestsTheTopFirst)
{
    EXPECT_EQ (finishClamp (50, 10, 40), 40);
    EXPECT_EQ (finishClamp (5, 10, 40), 10);
    // An empty range: values above hi give hi, all others lo.
    EXPECT_EQ (finishClamp (5, 10, 3), 3);
    EXPECT_EQ (finishClamp (2, 10, 3), 10);
}

TEST (DustgrooveFinishing, SwingDelaysBlendProjectAndProfileSwing)
{
    struct Case
    {
        int substyle;
        float projectSwing;
        int ticks;
    };

    // Dusty's finishing delay at swing 56 is 38 ticks (the shaping pass works out its own 39).
    const Case cases[] { { lofiRapIndex, 50.0f, 29 }, { lofiRapIndex, 56.0f, 32 }, { lofiRapIndex, 62.0f, 38 }, { russianIndex, 50.0f, 27 }, { russianIndex, 56.0f, 30 }, { goldIndex, 50.0f, 36 }, { goldIndex, 58.0f, 40 }, { goldIndex, 62.0f, 47 }, { dustyIndex, 56.0f, 38 }, { dustyIndex, 58.0f, 41 }, { dustyIndex, 75.0f, 48 }, { classicIndex, 60.0f, 0 }, { jazzyIndex, 60.0f, 0 } };

    for (const auto& c : cases)
    {
        auto project = finishProject (c.substyle, 1, 1, c.projectSwing);
        EXPECT_EQ (finishSwingTicks (project, profileAt (c.substyle)), c.ticks) << c.substyle << " " << c.projectSwing;
    }
}

TEST (DustgrooveFinishing, JazzySwingFollowsTheTempo)
{
    struct Case
    {
        float bpm;
        float swing;
        int ticks;
    };

    // 94 bpm, swing 56, profile swing 63: d = 0.607, r = 1.882, S = 147. A tempo of 0 falls back to
    // the profile's tempo reference 188, halved to 94. Slow and swung saturates at 178; fast and
    // straight gives r = 1.506, 97 ticks.
    const Case cases[] { { 94.0f, 56.0f, 147 }, { 0.0f, 56.0f, 147 }, { 60.0f, 66.0f, 178 }, { 180.0f, 50.0f, 97 } };

    for (const auto& c : cases)
    {
        auto project = finishProject (jazzyIndex, 1, 1, c.swing);
        project.settings.bpm = c.bpm;
        EXPECT_EQ (jazzySwingTicks (project, profileAt (jazzyIndex)), c.ticks) << c.bpm;
    }
}

TEST (DustgrooveFinishing, SetNoteAtStepUpsertsTheFirstNoteOfTheStep)
{
    auto first = hit (4, 100, 38);
    first.length = 0;
    first.semanticRole = "backbeat";
    first.isSlide = true;
    auto lane = laneOf (LaneType::Snare, { first, hit (4, 80, 40) });

    setNoteAtStep (lane, 39, 4, 90, 7, true);

    ASSERT_EQ (lane.notes.size(), 2u);
    EXPECT_EQ (lane.notes[0].pitch, 39);
    EXPECT_EQ (lane.notes[0].velocity, 90);
    EXPECT_EQ (lane.notes[0].microOffset, 7);
    EXPECT_TRUE (lane.notes[0].isGhost);
    EXPECT_EQ (lane.notes[0].length, 1);
    EXPECT_EQ (lane.notes[0].semanticRole, "backbeat");
    EXPECT_TRUE (lane.notes[0].isSlide);
    EXPECT_EQ (lane.notes[1], hit (4, 80, 40));

    setNoteAtStep (lane, 38, 12, 95, -3, false);
    ASSERT_EQ (lane.notes.size(), 3u);
    EXPECT_EQ (lane.notes[2], hit (12, 95, 38, false, -3));
}

TEST (DustgrooveFinishing, PositionScoresAddEveryMatchingBonus)
{
    struct Case
    {
        int substyleId;
        int laneType;
        NoteEvent note;
        int score;
    };

    const Case cases[] {
        { dustgrooveLofiRapId, LaneType::HiHat, hit (14, 50), 50 + 145 + 20 },
        { dustgrooveLofiRapId, LaneType::HiHat, hit (16, 50), 50 + 145 + 35 },
        { dustgrooveLofiRapId, LaneType::HiHat, hit (15, 50), 50 + 20 },
        { dustgrooveLofiRapId, LaneType::Snare, hit (4, 90), 90 + 280 },
        { dustgrooveLofiRapId, LaneType::Snare, hit (4, 90, 38, true), 90 },
        { dustgrooveLofiRapId, LaneType::Snare, hit (11, 40, 38, true), 40 + 90 },
        { dustgrooveRussianUndergroundId, LaneType::Kick, hit (5, 100), 100 + 90 },
        { dustgrooveRussianUndergroundId, LaneType::ClapGhost, hit (28, 60), 60 + 160 },
        { dustgrooveGoldId, LaneType::Kick, hit (10, 100), 100 + 190 },
        { dustgrooveGoldId, LaneType::GhostKick, hit (3, 40), 40 },
        { dustgrooveJazzyId, LaneType::Snare, hit (6, 40, 38, true), 40 + 120 },
        { dustgrooveJazzyId, LaneType::Cymbal, hit (14, 30), 30 + 90 },
        { dustgrooveJazzyId, LaneType::Ride, hit (6, 70), 70 + 260 },
        { dustgrooveDustyId, LaneType::Ride, hit (2, 70), 70 + 120 },
        { dustgrooveDustyId, LaneType::HiHat, hit (0, 70), 70 },
        { dustgrooveDustyId, LaneType::OpenHat, hit (6, 70), 70 + 60 },
        { dustgrooveClassicId, LaneType::Kick, hit (0, 70), 70 },
        { dustgrooveLofiRapId, LaneType::HatFX, hit (0, 70), 70 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (finishPositionScore (c.substyleId, c.laneType, c.note), c.score) << c.substyleId << " " << c.laneType << " " << c.note.step;
}

TEST (DustgrooveFinishing, KeepStrongestPerBarRanksByScoreThenStep)
{
    // Equal scores keep the earlier step: two LofiRap kicks of 100 at 3 and 6 (both +90).
    auto kicks = laneOf (LaneType::Kick, { hit (6, 100), hit (3, 100) });
    keepStrongestPerBar (kicks, 1, 1, 1, dustgrooveLofiRapId);
    EXPECT_EQ (stepsOf (kicks.notes), (std::vector<int> { 3 }));

    // perBar 0, lastBar 1: every bar but the last empties; the last keeps its strongest note
    // (position 0 beats a louder note on position 5); notes past the pattern are dropped.
    auto lane = laneOf (LaneType::Kick, { hit (0), hit (20), hit (37, 127), hit (32, 60), hit (48), hit (70) });
    keepStrongestPerBar (lane, 3, 0, 1, dustgrooveLofiRapId);
    EXPECT_EQ (stepsOf (lane.notes), (std::vector<int> { 32 }));

    auto beyond = laneOf (LaneType::Kick, { hit (40), hit (50) });
    keepStrongestPerBar (beyond, 2, 4, 4, dustgrooveLofiRapId);
    EXPECT_TRUE (beyond.notes.empty());

    // The result is in note order and holds no repeated step and pitch.
    auto doubled = laneOf (LaneType::Kick, { hit (8, 90), hit (0, 100), hit (8, 110) });
    keepStrongestPerBar (doubled, 1, 4, 4, dustgrooveLofiRapId);
    EXPECT_EQ (stepsOf (doubled.notes), (std::vector<int> { 0, 8 }));
    EXPECT_EQ (doubled.notes[1].velocity, 110);
}

TEST (DustgrooveFinishing, MicroOffsetsFollowTheRuleTables)
{
    struct Case
    {
        int substyleId;
        int laneType;
        NoteEvent note;
        int swingTicks;
        std::uint32_t seed;
        int micro;
    };

    // Expected offsets worked out independently from the rule tables and the draw hash.
    const Case cases[] {
        { dustgrooveRussianUndergroundId, LaneType::HiHat, hit (11), 30, 1, 1 }, // the last hat line, j5 in -3..8
        { dustgrooveLofiRapId, LaneType::HiHat, hit (2), 32, 1, 33 }, // S - 6 + j13
        { dustgrooveLofiRapId, LaneType::Kick, hit (16), 32, 1, 0 }, // j7 - 4
        { dustgrooveDustyId, LaneType::Snare, hit (20), 38, 12345, 11 }, // roundf (S x 0.34) - 2 + j5
        { dustgrooveDustyId, LaneType::Snare, hit (20, 40, 38, true), 38, 12345, 6 }, // roundf (S x 0.2) - 3 + j7
        { dustgrooveJazzyId, LaneType::Ride, hit (1), 147, 7, 69 }, // S / 2 - 4 + j9
        { dustgrooveJazzyId, LaneType::Kick, hit (6), 147, 7, 128 }, // S - 22 + j9
        // Lines and lane types that keep the note's own offset.
        { dustgrooveJazzyId, LaneType::Cymbal, hit (4, 100, 49, false, 17), 147, 7, 17 },
        { dustgrooveGoldId, LaneType::GhostKick, hit (3, 40, 35, true, -9), 40, 7, -9 },
        { dustgrooveLofiRapId, LaneType::Ride, hit (3, 40, 51, false, 5), 40, 7, 5 },
        { dustgrooveDustyId, LaneType::HatFX, hit (2, 80, 44, false, 13), 40, 7, 13 },
        { dustgrooveClassicId, LaneType::HiHat, hit (2, 80, 42, false, 13), 40, 7, 13 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dustgrooveMicroOffset (c.substyleId, c.laneType, c.note, c.swingTicks, c.seed), c.micro) << c.substyleId << " " << c.laneType << " " << c.note.step;

    // Every rule keeps a note inside its step's reach; only Jazzy's swung off-beats (up to 196
    // ticks late) pass the usual -120..120.
    for (const auto id : { 1, 2, 5, 6, 7 })
        for (int laneType = 0; laneType <= LaneType::Perc; ++laneType)
            for (int step = 0; step < 2 * stepsPerBar; ++step)
                for (const auto swing : { 0, 178 })
                    for (const auto ghost : { false, true })
                    {
                        const auto micro = dustgrooveMicroOffset (id, laneType, hit (step, 80, 36, ghost), swing, 99);
                        const auto reach = id == dustgrooveJazzyId ? ticksPerStep - 1 : 120;
                        EXPECT_TRUE (micro >= -120 && micro <= reach) << id << " " << laneType << " " << step;
                    }
}

TEST (DustgrooveFinishing, ClassicGhostCapGrowsWithThePatternLength)
{
    struct Case
    {
        int bars;
        size_t ghosts;
    };

    const Case cases[] { { 1, 1 }, { 4, 1 }, { 5, 2 }, { 8, 2 }, { 16, 4 } };

    for (const auto& c : cases)
    {
        auto snare = laneOf (LaneType::Snare);

        for (int b = 0; b < c.bars; ++b)
        {
            snare.notes.push_back (hit (b * stepsPerBar + 4, 100, 38));
            snare.notes.push_back (hit (b * stepsPerBar + 11, 30, 38, true));
            snare.notes.push_back (hit (b * stepsPerBar + 14, 30, 38, true));
        }

        capClassicSnareGhosts (snare, c.bars);

        const auto ghosts = (size_t) std::count_if (snare.notes.begin(), snare.notes.end(), [] (const NoteEvent& n)
                                                    { return n.isGhost; });
        EXPECT_EQ (ghosts, c.ghosts) << c.bars;
        EXPECT_EQ (snare.notes.size() - ghosts, (size_t) c.bars);
        // The last bar's bonus ranks its ghost on 11 first.
        EXPECT_TRUE (std::any_of (snare.notes.begin(), snare.notes.end(), [&c] (const NoteEvent& n)
                                  { return n.isGhost && n.step == (c.bars - 1) * stepsPerBar + 11; }));
    }
}

TEST (DustgrooveFinishing, ClassicCompanionCapSkipsBackbeatsAndSnareHits)
{
    const auto snare = laneOf (LaneType::Snare, { hit (11, 100, 38), hit (27, 30, 38, true) });

    // 4 is a backbeat, 11 holds a plain snare; 27 (position 11) outranks 3 on equal velocity.
    auto clap = laneOf (LaneType::ClapGhost, { hit (4, 60, 39), hit (11, 60, 39), hit (3, 60, 39), hit (27, 60, 39) });
    capClassicCompanionLane (clap, 4, &snare);
    EXPECT_EQ (stepsOf (clap.notes), (std::vector<int> { 27 }));

    // Without a reference lane only the backbeat test applies: with 5 bars two notes stay.
    auto ghostKick = laneOf (LaneType::GhostKick, { hit (4, 60, 35), hit (11, 60, 35), hit (3, 60, 35), hit (28, 60, 35) });
    capClassicCompanionLane (ghostKick, 5, nullptr);
    EXPECT_EQ (stepsOf (ghostKick.notes), (std::vector<int> { 3, 11 }));
}

TEST (DustgrooveFinishing, ClassicKicksLeaveTheBackbeatsAndKeepFourPerBar)
{
    auto kick = laneOf (LaneType::Kick);

    for (int step = 0; step < 3 * stepsPerBar; ++step)
        kick.notes.push_back (hit (step, 100));

    capClassicKicks (kick, 2);

    // Position 0 (+220), 8 and 10 (+120), then the first of 7, 11 and 14 (+80); five in the last
    // bar; the third bar lies outside the pattern.
    EXPECT_EQ (stepsOf (kick.notes), (std::vector<int> { 0, 7, 8, 10, 16, 23, 24, 26, 27 }));
}

TEST (DustgrooveFinishing, ClassicHatFillAddsOnlyMissingEighths)
{
    auto hats = laneOf (LaneType::HiHat);

    // Bar 0 has all its eighths, some with other pitches: nothing is added there.
    for (int f = 0; f < stepsPerBar; f += 2)
        hats.notes.push_back (hit (f, 60, f == 0 ? 46 : 42));

    fillClassicHatEighths (hats, 2, profileAt (classicIndex));

    ASSERT_EQ (hats.notes.size(), 16u);
    EXPECT_EQ (hats.notes[0].pitch, 46);

    // Classic hats run 56..96: quarters at +22 on the grid, off-beat eighths at +14, 4 ticks late.
    for (size_t i = 8; i < 16; ++i)
    {
        const auto& n = hats.notes[i];
        const auto quarter = n.step % 4 == 0;
        EXPECT_EQ (n.step, 16 + 2 * ((int) i - 8));
        EXPECT_EQ (n.pitch, 42);
        EXPECT_EQ (n.velocity, quarter ? 78 : 70);
        EXPECT_EQ (n.microOffset, quarter ? 0 : 4);
        EXPECT_FALSE (n.isGhost);
    }
}
