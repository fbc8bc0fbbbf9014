#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dsg::analysis
{
    // Small helpers shared by the analysis stages. A curve is one float per step or per frame.

    // Below this a peak counts as silence and its curve is left unscaled.
    constexpr float silenceFloor = 1.0e-6f;

    inline float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }

    // The largest absolute value; 0 for an empty curve.
    inline float peakOf (const std::vector<float>& curve) noexcept
    {
        float peak = 0.0f;

        for (const auto value : curve)
            peak = std::max (peak, std::abs (value));

        return peak;
    }

    // Divides the curve by `divisor` and, when asked, clamps it to 0..1.
    inline void scaleCurve (std::vector<float>& curve, float divisor, bool clampTo01) noexcept
    {
        const auto gain = 1.0f / divisor;

        for (auto& value : curve)
            value = clampTo01 ? clamp01 (value * gain) : value * gain;
    }

    // Scales the curve so that its largest absolute value becomes 1; a curve whose peak is below the
    // silence floor (an empty one included) stays as it is.
    inline void normaliseToPeak (std::vector<float>& curve) noexcept
    {
        const auto peak = peakOf (curve);

        if (peak >= silenceFloor)
            scaleCurve (curve, peak, false);
    }

    // normaliseToPeak, then clamped to 0..1.
    inline void normaliseCurveClamped (std::vector<float>& curve) noexcept
    {
        const auto peak = peakOf (curve);

        if (peak >= silenceFloor)
            scaleCurve (curve, peak, true);
    }

    // Sum of a[i] * b[i]. Eight running sums instead of one let the compiler use vector registers (the
    // order of additions is fixed, so the result is the same on every run).
    template <typename Sample>
    Sample dotProduct (const Sample* a, const Sample* b, std::int64_t count) noexcept
    {
        constexpr int lanes = 8;
        Sample sums[lanes] {};
        std::int64_t i = 0;

        for (; i + lanes <= count; i += lanes)
            for (int k = 0; k < lanes; ++k)
                sums[k] += a[i + k] * b[i + k];

        Sample total {};

        for (; i < count; ++i)
            total += a[i] * b[i];

        for (const auto sum : sums)
            total += sum;

        return total;
    }

    // The value of step i + offset of a per-step score; a neighbour past either end stands for step i.
    template <typename Get>
    auto neighbourOrSelf (int i, int offset, int count, Get&& get)
    {
        const auto j = i + offset;
        return get (j >= 0 && j < count ? j : i);
    }

    // The score at i is at least that of both neighbours (a missing neighbour counting as step i).
    template <typename Get>
    bool isLocalPeak (int i, int count, Get&& get)
    {
        const auto v = get (i);
        return v >= neighbourOrSelf (i, -1, count, get) && v >= neighbourOrSelf (i, 1, count, get);
    }
} // namespace dsg::analysis
