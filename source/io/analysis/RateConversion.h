#pragma once

#include <cstdint>
#include <vector>

namespace dsg
{
    // The loop analysis measures at most 48 kHz: a file above it is analysed from a copy converted
    // down to 48 kHz. Its cost then follows the length of the loop, not the rate of the file (the bass
    // pitch search would grow with the square of the rate), and a 96 or 192 kHz loop gives the tempo,
    // bars and hits of its 48 kHz copy: the spectral bands are bins of a fixed-size transform, so at
    // other rates they would cover other frequencies.
    inline constexpr double maxAnalysisSampleRate = 48000.0;

    // A copy of the signal at `outputRate`, which lies below `inputRate`: every output sample is the
    // signal low-passed below 0.45 x `outputRate` (a Kaiser-windowed sinc) at its position. It holds
    // the input's duration, n x outputRate / inputRate samples rounded. Empty for an empty signal or
    // rates that are not positive and finite.
    std::vector<float> convertDownToRate (const std::vector<float>& signal, double inputRate, double outputRate);

    // convertDownToRate on a signal that arrives in parts: push each part in order, then finish; the
    // output is the same, sample for sample. Only the input that later outputs still need is kept.
    class RateDownConverter
    {
    public:
        // True when a converter between the two rates does anything (both positive and finite, the
        // output rate below the input rate); otherwise it takes input and gives none.
        static bool converts (double inputRate, double outputRate) noexcept;

        RateDownConverter (double inputRate, double outputRate);

        // Appends to `output` every sample whose input has all arrived.
        void push (const float* samples, int count, std::vector<float>& output);

        // Appends the rest, up to the input's duration at the output rate.
        void finish (std::vector<float>& output);

    private:
        double ratio;
        int reach = 0, taps = 1; // input samples on either side of a position, and 2 * reach + 1
        std::vector<float> weights; // the low-pass kernel: one row of `taps` per fractional position
        std::vector<float> history; // the input from historyStart on
        std::int64_t historyStart = 0, received = 0, produced = 0;

        // The first input sample under output `output`'s kernel, and the kernel row it uses.
        std::int64_t firstInputOf (std::int64_t output, int& phase) const noexcept;
        float outputAt (std::int64_t first, int phase, std::int64_t inputEnd) const noexcept;
    };
} // namespace dsg
