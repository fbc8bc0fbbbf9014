#pragma once

#include "processor/WideRegisters.h"

#if DSG_HAS_AVX_VERSIONS
 #include <immintrin.h>
 #include <initializer_list>

// Eight-lane forms of the strips' branch-free helpers (FloatBits.h, SoftClip.h), for loops written
// by hand for AVX: AVX has no integer compares on eight lanes, so the loops the compiler builds from
// the bit-pattern helpers stay four lanes wide. Each does what its one-float counterpart does, with
// float compares that never trap (quiet, ordered) in place of the bit compares and the same
// arithmetic in the same order, so every lane gives the bits the counterpart gives. Call them only
// from functions marked DSG_AVX_TARGET.
namespace dsg::avx
{
    // whereSet in the lanes whose mask has its sign bit set, elsewhere in the others. Written out:
    // the compiler turns the intrinsic into a select on a compare of integers, which AVX lacks on
    // eight lanes, and then does it lane by lane with branches.
    DSG_AVX_TARGET inline __m256 blendBySign (__m256 mask, __m256 whereSet, __m256 elsewhere) noexcept
    {
        __m256 result;
        __asm__("vblendvps %3, %2, %1, %0"
                : "=x"(result)
                : "x"(elsewhere), "x"(whereSet), "x"(mask));
        return result;
    }

    // clampMagnitude for a limit that is a positive normal number: NaN is never above it.
    DSG_AVX_TARGET inline __m256 clampMagnitude (__m256 x, __m256 limit) noexcept
    {
        const auto sign = _mm256_set1_ps (-0.0f);
        const auto over = _mm256_cmp_ps (_mm256_andnot_ps (sign, x), limit, _CMP_GT_OQ);
        return blendBySign (over, _mm256_or_ps (_mm256_and_ps (x, sign), limit), x);
    }

    // largerLevel (x, 0.0f): a set sign bit (negatives, -0, a negative NaN) gives +0.
    DSG_AVX_TARGET inline __m256 largerLevelThanZero (__m256 x) noexcept
    {
        return blendBySign (x, _mm256_setzero_ps(), x);
    }

    // clampLevel for bounds that are positive normal numbers: a set sign bit gives lo, as its
    // bit-pattern compare does; NaN is kept.
    DSG_AVX_TARGET inline __m256 clampLevel (__m256 level, __m256 lo, __m256 hi) noexcept
    {
        const auto high = _mm256_cmp_ps (level, hi, _CMP_GT_OQ);
        const auto low = _mm256_or_ps (level, _mm256_cmp_ps (level, lo, _CMP_LT_OQ));
        return blendBySign (low, lo, blendBySign (high, hi, level));
    }

    // c + u inner: one step of a polynomial in Horner's form.
    DSG_AVX_TARGET inline __m256 hornerStep (float c, __m256 u, __m256 inner) noexcept
    {
        return _mm256_add_ps (_mm256_set1_ps (c), _mm256_mul_ps (u, inner));
    }

    DSG_AVX_TARGET inline __m256 fastTanh (__m256 x) noexcept
    {
        const auto t = clampMagnitude (x, _mm256_set1_ps (8.0f));
        const auto u = _mm256_mul_ps (t, t);
        auto p = hornerStep (6.27622815e-11f, u, _mm256_set1_ps (-1.13206814e-13f));

        for (const auto c : { -2.2136005e-08f, 1.15991088e-05f, 0.0031452307f, 0.131206423f, 1.0f })
            p = hornerStep (c, u, p);

        auto q = hornerStep (0.0246585235f, u, _mm256_set1_ps (0.000260695408f));

        for (const auto c : { 0.464539737f, 1.0f })
            q = hornerStep (c, u, q);

        return _mm256_div_ps (_mm256_mul_ps (t, p), q);
    }
} // namespace dsg::avx
#endif
