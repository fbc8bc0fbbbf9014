#pragma once

#include "processor/SoftClip.h"
#include "processor/WideRegisters.h"

#if DSG_HAS_AVX_VERSIONS
 #include <immintrin.h>

 #include <type_traits>

// Eight-lane forms of the strips' branch-free helpers (FloatBits.h, SoftClip.h), for loops written
// by hand for AVX: AVX has no integer compares on eight lanes, so the loops the compiler builds from
// the bit-pattern helpers stay four lanes wide. Each does what its one-float counterpart does, with
// float compares that never trap (quiet, ordered) in place of the bit compares and the same
// arithmetic in the same order, so every lane gives the bits the counterpart gives. Call them only
// from functions marked DSG_AVX_TARGET.
//
// They are always inlined: a call would pass the registers through memory.
 #define DSG_AVX_INLINE DSG_AVX_TARGET inline __attribute__ ((always_inline))
 #define DSG_AVX_LAMBDA __attribute__ ((always_inline, target ("avx")))

namespace dsg::avx
{
    // N registers of eight floats worked on together: each operation is issued for all N before the
    // next one, so that N chains of latency (a tanh is a long one) overlap. A plain array: as a
    // template argument the register type would drop its attributes.
    template <int N>
    struct Lanes
    {
        __m256 v[(size_t) N];
    };

    template <int N>
    DSG_AVX_INLINE Lanes<N> splat (float x) noexcept
    {
        Lanes<N> r;

        for (auto& reg : r.v)
            reg = _mm256_set1_ps (x);

        return r;
    }

    template <int N>
    DSG_AVX_INLINE Lanes<N> load (const float* p) noexcept
    {
        Lanes<N> r;

        for (int k = 0; k < N; ++k)
            r.v[(size_t) k] = _mm256_loadu_ps (p + 8 * k);

        return r;
    }

    template <int N>
    DSG_AVX_INLINE void store (float* p, Lanes<N> x) noexcept
    {
        for (int k = 0; k < N; ++k)
            _mm256_storeu_ps (p + 8 * k, x.v[(size_t) k]);
    }

    // One intrinsic on every register of the lanes.
    template <int N, typename Intrinsic>
    DSG_AVX_INLINE Lanes<N> each (Intrinsic intrinsic, Lanes<N> a, Lanes<N> b) noexcept
    {
        for (int k = 0; k < N; ++k)
            a.v[(size_t) k] = intrinsic (a.v[(size_t) k], b.v[(size_t) k]);

        return a;
    }

    // Wrappers of the intrinsics that each takes (the compiler takes no intrinsic's address).
    struct Add
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_add_ps (a, b); }
    };
    struct Sub
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_sub_ps (a, b); }
    };
    struct Mul
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_mul_ps (a, b); }
    };
    struct Div
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_div_ps (a, b); }
    };
    struct BitAnd
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_and_ps (a, b); }
    };
    struct BitAndNot // ~a & b
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_andnot_ps (a, b); }
    };
    struct BitOr
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_or_ps (a, b); }
    };
    struct Above // all ones where a > b; never for NaN
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    };
    struct AtMost // all ones where a <= b; never for NaN
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    };
    struct Max // b where either is NaN or they are equal
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_max_ps (a, b); }
    };
    struct Min // b where either is NaN or they are equal
    {
        DSG_AVX_INLINE __m256 operator() (__m256 a, __m256 b) const noexcept { return _mm256_min_ps (a, b); }
    };

    template <int N>
    DSG_AVX_INLINE Lanes<N> operator+ (Lanes<N> a, Lanes<N> b) noexcept { return each (Add {}, a, b); }
    template <int N>
    DSG_AVX_INLINE Lanes<N> operator- (Lanes<N> a, Lanes<N> b) noexcept { return each (Sub {}, a, b); }
    template <int N>
    DSG_AVX_INLINE Lanes<N> operator* (Lanes<N> a, Lanes<N> b) noexcept { return each (Mul {}, a, b); }
    template <int N>
    DSG_AVX_INLINE Lanes<N> operator/ (Lanes<N> a, Lanes<N> b) noexcept { return each (Div {}, a, b); }

    // |x|.
    template <int N>
    DSG_AVX_INLINE Lanes<N> magnitude (Lanes<N> x) noexcept
    {
        return each (BitAndNot {}, splat<N> (-0.0f), x);
    }

    // whereSet in the lanes whose mask has its sign bit set, elsewhere in the others. Written out:
    // GCC turns the intrinsic into a select on a compare of integers, which AVX lacks on eight lanes,
    // and then does it lane by lane with branches.
    DSG_AVX_INLINE __m256 blendBySign (__m256 mask, __m256 whereSet, __m256 elsewhere) noexcept
    {
        __m256 result;
        __asm__("vblendvps %3, %2, %1, %0"
                : "=x"(result)
                : "x"(elsewhere), "x"(whereSet), "x"(mask));
        return result;
    }

    template <int N>
    DSG_AVX_INLINE Lanes<N> blendBySign (Lanes<N> mask, Lanes<N> whereSet, Lanes<N> elsewhere) noexcept
    {
        for (int k = 0; k < N; ++k)
            elsewhere.v[(size_t) k] = blendBySign (mask.v[(size_t) k], whereSet.v[(size_t) k], elsewhere.v[(size_t) k]);

        return elsewhere;
    }

    // clampMagnitude for a limit that is NaN or a normal number above zero: NaN is never above it.
    template <int N>
    DSG_AVX_INLINE Lanes<N> clampMagnitude (Lanes<N> x, Lanes<N> limit) noexcept
    {
        const auto over = each (Above {}, magnitude (x), limit);
        return blendBySign (over, each (BitOr {}, each (BitAnd {}, x, splat<N> (-0.0f)), limit), x);
    }

    // largerLevel (x, 0.0f): the negatives and both zeros give +0; NaN is kept, whatever its sign.
    // (Where denormals count as zero, as in processBlock, a positive denormal gives +0 too; the
    // division that follows it in the transient stage takes it as zero all the same.)
    template <int N>
    DSG_AVX_INLINE Lanes<N> largerLevelThanZero (Lanes<N> x) noexcept
    {
        const auto zero = splat<N> (0.0f);
        return blendBySign (each (AtMost {}, x, zero), zero, x);
    }

    // clampLevel for bounds that are normal numbers above zero: below lo lie the negatives and both
    // zeros, as in its bit-pattern compare; NaN is kept, whatever its sign, as max and min give it
    // back from their second operand.
    template <int N>
    DSG_AVX_INLINE Lanes<N> clampLevel (Lanes<N> level, Lanes<N> lo, Lanes<N> hi) noexcept
    {
        return each (Min {}, hi, each (Max {}, lo, level));
    }

    // Calls work (registers, i) over [begin, end), sixteen samples at a time (`registers` a
    // std::integral_constant of 2) and then eight (1), as far as whole eights reach; returns where it
    // stopped, for the one-float loop to finish.
    template <typename Work>
    DSG_AVX_INLINE int overEights (int begin, int end, Work&& work) noexcept
    {
        auto i = begin;

        for (; i + 16 <= end; i += 16)
            work (std::integral_constant<int, 2> {}, i);

        for (; i + 8 <= end; i += 8)
            work (std::integral_constant<int, 1> {}, i);

        return i;
    }

    // fastTanh (SoftClip.h), the same operations in the same order.
    template <int N>
    DSG_AVX_INLINE Lanes<N> fastTanh (Lanes<N> x) noexcept
    {
        using namespace tanhFit;
        const auto c = [] (float value) DSG_AVX_TARGET { return splat<N> (value); };
        const auto t = clampMagnitude (x, c (limit));
        const auto u = t * t;
        const auto p = c (1.0f) + u * (c (p1) + u * (c (p2) + u * (c (p3) + u * (c (p4) + u * (c (p5) + u * c (p6))))));
        const auto q = c (1.0f) + u * (c (q1) + u * (c (q2) + u * c (q3)));
        return t * p / q;
    }
} // namespace dsg::avx
#endif
