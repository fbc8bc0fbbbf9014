#pragma once

// The base build targets SSE2, so loops the compiler vectorises work four floats at a time. On an x86
// processor with AVX, eight fit in a register. A function marked DSG_WIDE_REGISTERS is compiled twice
// where the toolchain can pick a version at load time (GCC or Clang on x86 Linux): once for AVX and
// once for the base, and the loader chooses the one the processor runs. Plain AVX has no fused
// multiply-add, and contraction is off, so every sum and product rounds as in the base version and
// both versions give the same bits.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && defined(__linux__) && ! defined(__AVX__)
 #define DSG_WIDE_REGISTERS __attribute__ ((target_clones ("avx", "default")))
 #define DSG_AVX_TARGET __attribute__ ((target ("avx")))
 #define DSG_HAS_AVX_VERSIONS 1
#else
 #define DSG_WIDE_REGISTERS
 #define DSG_AVX_TARGET
 #define DSG_HAS_AVX_VERSIONS 0
#endif

namespace dsg
{
    // Whether this processor runs code written for AVX (and its system saves the wide registers).
    // Reads a flag the runtime set at start-up: safe on the audio thread.
    inline bool processorHasAvx() noexcept
    {
#if DSG_HAS_AVX_VERSIONS
        return __builtin_cpu_supports ("avx") != 0;
#else
        return false;
#endif
    }
} // namespace dsg
