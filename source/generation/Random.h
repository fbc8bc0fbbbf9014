#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace dsg
{
    // The one random kit of every engine and generation pass. Each operation seeds its own
    // 32-bit Mersenne Twister and draws in a fixed order, so the same seed gives the same pattern on
    // every compiler: the draws are written out here instead of using the standard distributions,
    // whose algorithms differ between standard libraries.
    class RandomSource
    {
    public:
        explicit RandomSource (std::uint32_t seed)
            : engine (seed)
        {
        }

        void reseed (std::uint32_t seed) { engine.seed (seed); }

        // The next raw 32-bit output.
        std::uint32_t next()
        {
            const auto x = static_cast<std::uint32_t> (engine());

            if (recorder != nullptr)
                recorder->push_back (x);

            return x;
        }

        // Uniform float in [0, 1) from the top 24 bits of one output.
        float nextFloat();

        // Uniform integer in [a, b] (Lemire's multiply-and-reject); a range of one value still
        // consumes one output. When b - a + 1 wraps to 0 the result is a + x.
        int nextInt (int a, int b);

        // Uniform index in 0..count-1.
        int nextIndex (int count) { return nextInt (0, count - 1); }

        // Uniform double in [0, 1) with 53 bits: the low 21 bits from the top of the first output,
        // the high 32 bits from the second.
        double nextDouble53();

        // Chance test u < p with one fresh uniform float.
        bool chance (float p) { return nextFloat() < p; }

        // Weighted choice: the weights divided by their sum and accumulated; the first index whose
        // running share reaches a 53-bit uniform, else the last index. Draws two outputs.
        int weightedChoice (const std::vector<double>& weights);

        // From the front, element i swaps with a uniform index in 0..i.
        template <typename Element>
        void shuffle (std::vector<Element>& items)
        {
            for (int i = 1; i < static_cast<int> (items.size()); ++i)
            {
                const auto j = nextInt (0, i);

                if (j != i)
                    std::swap (items[(size_t) i], items[(size_t) j]);
            }
        }

        // Tests and diagnostics: every raw output drawn from now on is appended to the list;
        // nullptr stops recording.
        void setRecorder (std::vector<std::uint32_t>* outputs) noexcept { recorder = outputs; }

    private:
        std::mt19937 engine;
        std::vector<std::uint32_t>* recorder = nullptr;
    };

    // A random source that keeps every output it hands out, so tests can pin draw counts and orders.
    class RecordingRandomSource : public RandomSource
    {
    public:
        explicit RecordingRandomSource (std::uint32_t seed)
            : RandomSource (seed)
        {
            setRecorder (&outputs);
        }

        RecordingRandomSource (const RecordingRandomSource&) = delete;
        RecordingRandomSource& operator= (const RecordingRandomSource&) = delete;

        const std::vector<std::uint32_t>& drawn() const noexcept { return outputs; }
        size_t drawCount() const noexcept { return outputs.size(); }

    private:
        std::vector<std::uint32_t> outputs;
    };

    //==============================================================================
    // Stateless hashes: results depend only on their inputs, all in wrapping unsigned 32-bit arithmetic.

    // h XOR (v + 0x9E3779B9 + (h << 6) + (h >> 2)).
    constexpr std::uint32_t hashCombine (std::uint32_t h, std::uint32_t v) noexcept
    {
        return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2));
    }

    // Start value of a combine chain for a key: 0x811C9DC5 XOR (key + 94769770).
    constexpr std::uint32_t hashStart (std::uint32_t key) noexcept
    {
        constexpr std::uint32_t offsetBasis = 0x811C9DC5u;
        constexpr std::uint32_t keySalt = 94769770u;
        return offsetBasis ^ (key + keySalt);
    }

    // Stateless jitter of one note in -1..1 (steps of 0.001), keyed by lane type and salt.
    float noteJitter (std::uint32_t key, int step, int pitch, int length, int velocity, int microOffset, std::uint32_t salt) noexcept;
} // namespace dsg
