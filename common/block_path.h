// Which implementation a block filter uses, and the processor test that
// picks the fastest. The vector paths fall back to `portable` where the
// processor lacks them; `fastest` is the fastest this processor runs, asked
// of the processor when the first input has come (an empty run never asks:
// in a virtual machine each question is slow).
#pragma once

#if defined(__SSE2__)
#include <cpuid.h>
#define SJIS_HAVE_SSE2 1
#else
#define SJIS_HAVE_SSE2 0
#endif

enum class BlockPath { portable, sse2, ssse3, avx2, fastest };

#if SJIS_HAVE_SSE2
// AVX2 with BMI1, BMI2 and POPCNT, and a system that saves the 256-bit registers. Asked of the processor
// directly: the compiler's own test would ask it at every start.
inline bool processor_runs_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const auto top = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    if (top < 7) {
        return false;
    }
    __cpuid(1, a, b, c, d);
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0 || (c & bit_POPCNT) == 0) {
        return false;
    }
    unsigned saved = 0, high = 0;
    __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
    if ((saved & 0x6) != 0x6) {  // the SSE and AVX register states
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
}

// SSSE3's byte shuffle.
inline bool processor_runs_ssse3() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    return (c & bit_SSSE3) != 0;
}
#endif

// The fastest path this processor runs.
inline BlockPath best_block_path() {
#if SJIS_HAVE_SSE2
    static BlockPath best = BlockPath::fastest;
    if (best == BlockPath::fastest) {
        best = processor_runs_avx2() ? BlockPath::avx2 : processor_runs_ssse3() ? BlockPath::ssse3 : BlockPath::sse2;
#if defined(SJIS_WIDEST_PATH)
        // A build that measures a narrower path.
        constexpr auto widest = static_cast<BlockPath>(SJIS_WIDEST_PATH);
        static_assert(widest == BlockPath::sse2 || widest == BlockPath::ssse3);
        best = best > widest ? widest : best;
#endif
    }
    return best;
#else
    return BlockPath::portable;
#endif
}

// `path`, with `fastest` made definite.
inline BlockPath definite_block_path(BlockPath path) {
    return path == BlockPath::fastest ? best_block_path() : path;
}

// Whether this processor runs `path` as asked: each vector path runs where
// a wider one does.
inline bool block_path_available(BlockPath path) {
    return path == BlockPath::portable || path == BlockPath::fastest || (SJIS_HAVE_SSE2 && path <= best_block_path());
}
