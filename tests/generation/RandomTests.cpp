/*
 * Pins the random source bit for bit, so that a seed gives the same pattern on every platform.
 * RecordingRandomSource keeps the raw outputs, which lets the tests check both the values and how
 * many outputs each helper consumes. That count is part of the contract, because one extra or
 * missing draw shifts everything drawn later from the same seed. The note jitter is checked apart
 * from this, as a function of its arguments alone.
 */
#include "generation/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>

using namespace dsg;

TEST (GenerationRandom, MersenneOutputsMatchTheStandardVectors)
{
    // 5489 is the default seed of std::mt19937, and the C++ standard gives its 10000th output as
    // 4123659995. Reaching it takes the generator through its 624-word state more than sixteen
    // times, so the state refresh is tested too.
    RecordingRandomSource standardSeed (5489);

    for (int i = 0; i < 10000; ++i)
        standardSeed.next();

    EXPECT_EQ (standardSeed.drawn().front(), 3499211612u);
    EXPECT_EQ (standardSeed.drawn().back(), 4123659995u);

    RandomSource seedOne (1);
    const auto a = seedOne.next();
    const auto b = seedOne.next();
    const auto c = seedOne.next();
    EXPECT_EQ (a, 1791095845u);
    EXPECT_EQ (b, 4282876139u);
    EXPECT_EQ (c, 3093770124u);
}

TEST (GenerationRandom, FloatAndDoubleAreBuiltFromTheTopBits)
{
    // The first two outputs of seed 5489 are 3499211612 and 581869302.
    RandomSource floats (5489);
    // The top 24 bits are divided by 2^24. A float holds 24 bits exactly, so nothing rounds up to
    // 1.
    EXPECT_EQ (floats.nextFloat(), static_cast<float> (3499211612u >> 8) / 16777216.0f);

    RandomSource doubles (5489);
    // The second output supplies the upper 32 bits and the first the lower 21, together 53 bits
    // divided by 2^53. Swapping the two draws would change the result.
    EXPECT_EQ (doubles.nextDouble53(), (581869302.0 * 2097152.0 + static_cast<double> (3499211612u >> 11)) / 9007199254740992.0);
}

TEST (GenerationRandom, BoundedIntTakesTheHighWordOfTheAcceptedProduct)
{
    // n = 2^31 + 1 rejects about half of the outputs, so the loop is exercised.
    constexpr auto n = 0x80000001u;
    RecordingRandomSource random (7);
    int calls = 0;

    for (; calls < 200; ++calls)
    {
        const auto before = random.drawCount();
        // n - 1 is 2^31, which turns into INT_MIN as an int. The call therefore relies on the
        // range being computed in unsigned arithmetic, where it comes to n again.
        const auto value = random.nextInt (0, static_cast<int> (n - 1));
        ASSERT_GT (random.drawCount(), before);

        // Rejected outputs are recorded as well, so only the last one belongs to the returned
        // value.
        const auto accepted = random.drawn().back();
        EXPECT_EQ (static_cast<std::uint32_t> (value), static_cast<std::uint32_t> ((static_cast<std::uint64_t> (accepted) * n) >> 32));
    }

    // One draw per call would give exactly 200, so a larger count proves that at least one output
    // was rejected.
    EXPECT_GT (random.drawCount(), static_cast<size_t> (calls));
}

TEST (GenerationRandom, BoundedIntEdgeRanges)
{
    RecordingRandomSource random (5489);

    EXPECT_EQ (random.nextInt (5, 5), 5);
    EXPECT_EQ (random.drawCount(), 1u); // one value still draws once

    EXPECT_EQ (random.nextInt (0, 9), 1); // floor (581869302 * 10 / 2^32)

    // The range is 2^32, one more than 32 bits can hold. The raw output is then used whole as the
    // offset from INT_MIN, and the unsigned subtraction recovers it without signed overflow.
    const auto x = random.nextInt (INT_MIN, INT_MAX); // the range wraps to 0: a + x
    EXPECT_EQ (static_cast<std::uint32_t> (x) - static_cast<std::uint32_t> (INT_MIN), random.drawn().back());
    EXPECT_EQ (random.drawCount(), 3u);
}

TEST (GenerationRandom, ShuffleDrawsOncePerElementAfterTheFirst)
{
    std::vector<int> items (8);
    std::iota (items.begin(), items.end(), 0);

    RecordingRandomSource random (42);
    random.shuffle (items);

    EXPECT_EQ (random.drawCount(), items.size() - 1);
    EXPECT_TRUE (std::is_permutation (items.begin(), items.end(), std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }.begin()));

    // Pinned so that every platform shuffles alike.
    EXPECT_EQ (items, (std::vector<int> { 4, 0, 2, 3, 7, 6, 1, 5 }));
}

TEST (GenerationRandom, WeightedChoiceFollowsTheRunningShares)
{
    struct Case
    {
        std::vector<double> weights;
        int expected;
    };

    // With a single non-zero weight every draw must land on it, so entries of weight zero must
    // never be chosen, whether they come before or after it.
    for (const auto& c : { Case { { 1.0, 0.0, 0.0 }, 0 }, Case { { 0.0, 2.0, 0.0 }, 1 }, Case { { 0.0, 0.0, 5.0 }, 2 } })
    {
        for (std::uint32_t seed = 1; seed < 20; ++seed)
        {
            RecordingRandomSource random (seed);
            EXPECT_EQ (random.weightedChoice (c.weights), c.expected);
            // Two outputs are what a 53-bit double takes, so a switch to a one-draw float would
            // fail here.
            EXPECT_EQ (random.drawCount(), 2u);
        }
    }
}

TEST (GenerationHashes, NoteJitterWorkedExamples)
{
    struct Case
    {
        std::uint32_t key;
        // Pitch comes before step in this struct, while noteJitter takes step first. The second
        // case is called with key 2, step 4, pitch 38.
        int pitch, step, velocity;
        std::uint32_t salt;
        float expected;
    };

    for (const auto& c : { Case { 0, 42, 0, 100, 131, 0.041f }, Case { 2, 38, 4, 110, 17, -0.801f }, Case { 4, 36, 0, 120, 71, -0.411f } })
        EXPECT_FLOAT_EQ (noteJitter (c.key, c.step, c.pitch, 1, c.velocity, 0, c.salt), c.expected);
}
