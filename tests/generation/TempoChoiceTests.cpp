/*
 * Checks the tempo drawn for a substyle and the choice between host tempo, locked tempo and drawn
 * tempo. A draw depends only on seed, genre and substyle, so the same settings give the same tempo
 * again. Pinned examples guard that: a change to the hash or to a range would alter the tempo of
 * existing seeds.
 */
#include "generation/TempoChoice.h"
#include "model/GenerationSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace dsg;

TEST (GenerationTempo, WorkedExamples)
{
    struct Case
    {
        int seed, genre, index;
        float tempo;
    };

    for (const auto& c : { Case { 1, 0, 0, 91.0f }, Case { 1, 2, 0, 144.0f }, Case { 12345, 1, 1, 94.0f }, Case { 1, 3, 0, 146.0f } })
        EXPECT_EQ (substyleTempoFor (c.genre, c.index, c.seed), c.tempo) << c.seed << "/" << c.genre;
}

TEST (GenerationTempo, SeedIsClampedBeforeHashing)
{
    // Seeds are held to 1..999999, so 0 and -7 hash like 1, and 5000000 like 999999.
    EXPECT_EQ (tempoHash (0, 0, 0, "Classic"), tempoHash (1, 0, 0, "Classic"));
    EXPECT_EQ (tempoHash (-7, 0, 0, "Classic"), tempoHash (1, 0, 0, "Classic"));
    EXPECT_EQ (tempoHash (5000000, 1, 2, "DirtySouthClassic"), tempoHash (999999, 1, 2, "DirtySouthClassic"));
}

TEST (GenerationTempo, StoredGenreAndIndexAreHashedAsGiven)
{
    // Genre 4 and index 9 use the Dustgroove / HardcoreRap entries but hash their own numbers.
    EXPECT_NE (tempoHash (3, 4, 0, "Classic"), tempoHash (3, 0, 0, "Classic"));
    // A large index is hashed as 9 although it uses entry 6, yet a negative one is raised to 0
    // first, as the next check shows.
    EXPECT_NE (tempoHash (3, 1, 9, "HardcoreRap"), tempoHash (3, 1, 6, "HardcoreRap"));
    EXPECT_EQ (tempoHash (3, 1, -4, "EastCoast"), tempoHash (3, 1, 0, "EastCoast"));
}

TEST (GenerationTempo, DrawsCoverTheWholeRange)
{
    std::set<float> drill, jazzy;

    for (int seed = 1; seed <= 2000; ++seed)
    {
        drill.insert (substyleTempoFor (3, 0, seed));
        jazzy.insert (substyleTempoFor (0, 2, seed));
    }

    // Both ends of a range can be drawn: 140..146 gives seven tempos, and 88..102 gives fifteen.
    EXPECT_EQ (drill, (std::set<float> { 140, 141, 142, 143, 144, 145, 146 }));
    EXPECT_EQ (jazzy.size(), 15u);
    EXPECT_EQ (*jazzy.begin(), 88.0f);
    EXPECT_EQ (*jazzy.rbegin(), 102.0f);
}

TEST (GenerationTempo, ResolveBpmPrefersHostThenLockThenDraw)
{
    GenerationSettings settings;
    settings.genre = 2;
    settings.seed = 1;
    const auto drawn = substyleTempo (settings); // ATLClassic, seed 1
    EXPECT_EQ (drawn, 144.0f);

    struct Case
    {
        bool sync;
        std::optional<double> host;
        bool locked;
        float expected;
    };

    // A host tempo counts only with sync on and a value above 0. A host that reports 0 or nothing
    // leaves the choice to the lock, then to the draw.
    for (const auto& c : { Case { true, 121.5, false, 121.5f },
                           Case { true, 0.0, false, drawn },
                           Case { true, std::nullopt, true, 70.0f }, // locked keeps even an out-of-range tempo
                           Case { false, 121.5, true, 70.0f },
                           Case { false, 121.5, false, drawn } })
    {
        settings.syncDawTempo = c.sync;
        EXPECT_EQ (resolveBpm (settings, 70.0f, c.locked, c.host), c.expected);
    }
}
