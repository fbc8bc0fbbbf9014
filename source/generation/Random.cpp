/*
 * Turns raw 32-bit generator outputs into floats, integers, doubles and weighted picks, and hashes
 * note fields into a repeatable jitter. The draws share one engine state, so the number and order
 * of outputs each consumes shapes every later result. The jitter touches no generator.
 */
#include "generation/Random.h"

namespace dsg
{
    namespace
    {
        constexpr float twoToMinus24 = 1.0f / 16777216.0f;
        constexpr double twoTo21 = 2097152.0;
        constexpr double twoToMinus53 = 1.0 / 9007199254740992.0;
    } // namespace

    float RandomSource::nextFloat()
    {
        // 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and never rounds up to
        // 1.
        return static_cast<float> (next() >> 8) * twoToMinus24;
    }

    int RandomSource::nextInt (int a, int b)
    {
        const auto n = static_cast<std::uint32_t> (b) - static_cast<std::uint32_t> (a) + 1u;
        auto x = next();

        if (n == 0)
            return static_cast<int> (static_cast<std::uint32_t> (a) + x);

        auto m = static_cast<std::uint64_t> (x) * n;
        auto low = static_cast<std::uint32_t> (m);

        // Only a low word below n can be biased, so the costly modulo is mostly skipped. For 0..2,
        // n is 3 and the threshold 1, so only a low word of 0 is redrawn.
        if (low < n)
        {
            const auto threshold = (0u - n) % n; // (2^32 - n) mod n

            while (low < threshold)
            {
                x = next();
                m = static_cast<std::uint64_t> (x) * n;
                low = static_cast<std::uint32_t> (m);
            }
        }

        return static_cast<int> (static_cast<std::uint32_t> (a) + static_cast<std::uint32_t> (m >> 32));
    }

    double RandomSource::nextDouble53()
    {
        const auto first = next();
        const auto second = next();
        return (static_cast<double> (second) * twoTo21 + static_cast<double> (first >> 11)) * twoToMinus53;
    }

    int RandomSource::weightedChoice (const std::vector<double>& weights)
    {
        // Drawn before the empty check, so an empty list also consumes two outputs.
        const auto u = nextDouble53();

        if (weights.empty())
            return 0;

        double sum = 0.0;

        for (auto w : weights)
            sum += w;

        double running = 0.0;

        for (size_t i = 0; i + 1 < weights.size(); ++i)
        {
            running += weights[i] / sum;

            if (running >= u)
                return static_cast<int> (i);
        }

        // Also catches rounding that leaves the running share just below u. Weights {1, 3} give
        // index 0 up to u = 0.25, else 1.
        return static_cast<int> (weights.size()) - 1;
    }

    float noteJitter (std::uint32_t key, int step, int pitch, int length, int velocity, int microOffset, std::uint32_t salt) noexcept
    {
        constexpr int microBias = 2048; // keeps negative offsets apart from positive ones
        constexpr std::uint32_t buckets = 2001; // -1000..1000 thousandths

        auto h = hashStart (key);

        for (auto value : { step, pitch, length, velocity, microOffset + microBias })
            h = hashCombine (h, static_cast<std::uint32_t> (value));

        h = hashCombine (h, salt);
        // The remainder is taken unsigned, then shifted: 1500 gives 0.5.
        return static_cast<float> (static_cast<int> (h % buckets) - 1000) / 1000.0f;
    }
} // namespace dsg
