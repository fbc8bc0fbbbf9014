#pragma once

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
} // namespace dsg
