#pragma once

#include <cstdint>
#include <cstring>

// Selects, compares and clamps of floats done on their bit patterns. Float compares may trap, and
// under the strict floating-point rules the library is built with (no fast-math) that keeps the
// compiler from vectorising a loop that selects by them; integer compares and masks do not. Each
// gives the value its float counterpart gives.
namespace dsg
{
    // x clamped to -limit..limit (limit > 0), sign and NaN kept: the value that std::clamp gives.
    inline float clampMagnitude (float x, float limit) noexcept
    {
        constexpr std::int32_t infinityBits = 0x7f800000; // magnitudes above it are NaN
        std::uint32_t bits, limitBits;
        std::memcpy (&bits, &x, sizeof (bits));
        std::memcpy (&limitBits, &limit, sizeof (limitBits));
        const auto magnitude = (std::int32_t) (bits & 0x7fffffffu);
        const auto clamped = magnitude > (std::int32_t) limitBits && magnitude <= infinityBits ? (bits & 0x80000000u) | limitBits : bits;
        float t;
        std::memcpy (&t, &clamped, sizeof (t));
        return t;
    }

    // For levels and magnitudes, floats that are never negative: their bit patterns order as their
    // values (NaN above everything).
    inline std::int32_t levelBits (float level) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &level, sizeof (bits));
        return bits;
    }

    inline float levelFromBits (std::int32_t bits) noexcept
    {
        float level;
        std::memcpy (&level, &bits, sizeof (level));
        return level;
    }

    // Whether two floats have the same bits: what a cache of values derived from settings keys on
    // (equal bits give equal results; NaN matches itself).
    inline bool sameBits (float a, float b) noexcept
    {
        return levelBits (a) == levelBits (b);
    }

    // a when `condition` holds, else b, blended through a mask: nothing the compiler could turn
    // into a branch (and then, the strict rules forbidding it to compute both sides, not back).
    inline float pick (bool condition, float a, float b) noexcept
    {
        const auto mask = 0u - (std::uint32_t) condition;
        std::uint32_t bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof (bitsA));
        std::memcpy (&bitsB, &b, sizeof (bitsB));
        const auto bits = (bitsA & mask) | (bitsB & ~mask);
        float result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    // Whether a float's bits are a NaN's, whichever its sign. Inf - Inf gives a NaN with the sign bit
    // set, whose bits order below every level's.
    inline bool isNaNBits (std::int32_t bits) noexcept
    {
        constexpr std::int32_t infinityBits = 0x7f800000;
        return (bits & 0x7fffffff) > infinityBits;
    }

    // std::max (a, b) for a level b that is not NaN, except that -0 gives b. NaN stays NaN whatever its
    // sign, so that a stage whose state went bad shows it in its output and the strip resets it.
    inline float largerLevel (float a, float b) noexcept
    {
        const auto bits = levelBits (a);
        const auto nan = isNaNBits (bits);
        return pick ((bits < levelBits (b)) & ! nan, b, a);
    }

    // std::clamp for a level and lo <= hi: NaN stays NaN.
    inline float clampLevel (float level, float lo, float hi) noexcept
    {
        constexpr std::int32_t infinityBits = 0x7f800000;
        const auto bits = levelBits (level);
        const auto nan = isNaNBits (bits);
        return pick ((bits < levelBits (lo)) & ! nan, lo, pick ((bits > levelBits (hi)) & (bits <= infinityBits), hi, level));
    }
} // namespace dsg
