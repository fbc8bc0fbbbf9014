#pragma once

// The base build targets SSE2, so loops the compiler vectorises work four floats at a time. On an x86
// processor with AVX, eight fit in a register.
// - DSG_WIDE_REGISTERS on a function's definition has GCC on x86 Linux compile it twice, for AVX and
//   for the base; the loader picks the version the processor runs, and callers elsewhere reach it.
// - DSG_AVX_TARGET marks code written for AVX by hand (GCC or Clang on x86 Linux), run only where
//   processorHasAvx() says so.
// Plain AVX has no fused multiply-add, and contraction is off, so every sum and product rounds as in
// the base version and both versions give the same bits.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && defined(__linux__) && ! defined(__AVX__)
 #if defined(__clang__)
  // Clang 14 (the sanitizer build) made clones that failed our sample-exact tests: with Clang the
  // base version serves.
  #define DSG_WIDE_REGISTERS
 #else
  #define DSG_WIDE_REGISTERS __attribute__ ((target_clones ("avx", "default")))
 #endif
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
