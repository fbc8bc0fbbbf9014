#pragma once

#include "processor/FloatBits.h"

namespace dsg
{
    // tanh as a rational function, t P(t^2) / Q(t^2) with P of degree 6 and Q of degree 3 in t^2,
    // fitted for |t| <= 8 (beyond, tanh is within 2.3e-7 of 1): the coefficients of P and Q after
    // their constant 1, lowest power first. Every form of fastTanh evaluates them in the same order.
    namespace tanhFit
    {
        constexpr float p1 = 0.131206423f, p2 = 0.0031452307f, p3 = 1.15991088e-05f, p4 = -2.2136005e-08f;
        constexpr float p5 = 6.27622815e-11f, p6 = -1.13206814e-13f;
        constexpr float q1 = 0.464539737f, q2 = 0.0246585235f, q3 = 0.000260695408f;
        constexpr float limit = 8.0f;
    } // namespace tanhFit

    // In single precision it stays within 3.5e-7 of tanh everywhere and has no branch, so loops over
    // it vectorise. NaN stays NaN. The one tanh of the sound path: the channel strips' shaping and
    // the output's soft clip.
    inline float fastTanh (float x) noexcept
    {
        using namespace tanhFit;
        const auto t = clampMagnitude (x, limit);
        const auto u = t * t;
        const auto p = 1.0f + u * (p1 + u * (p2 + u * (p3 + u * (p4 + u * (p5 + u * p6)))));
        const auto q = 1.0f + u * (q1 + u * (q2 + u * q3));
        return t * p / q;
    }

    // The output's soft clip, tanh (0.85 x). Both render paths end with it.
    inline float softClip (float x) noexcept
    {
        constexpr float drive = 0.85f;
        return fastTanh (drive * x);
    }

    // softClip on every sample of a block, in place.
    inline void softClipBlock (float* data, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = softClip (data[i]);
    }
} // namespace dsg
