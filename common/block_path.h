// Which implementation a block filter runs, and the processor test that
// picks the fastest. A tool asks once, when the first input has come (an
// empty run never asks: in a virtual machine each question is slow), and
// holds the answer for the run; the tests, the fuzz targets and the
// benchmark run every path of BLOCK_PATHS that the processor has.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <cpuid.h>
#define SJIS_HAVE_SSE2 1
#else
#define SJIS_HAVE_SSE2 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#define SJIS_HAVE_NEON 1
#else
#define SJIS_HAVE_NEON 0
#endif

#if defined(__s390x__)
#include <sys/auxv.h>
#define SJIS_HAVE_Z13 1
#else
#define SJIS_HAVE_Z13 0
#endif

enum class BlockPath { portable, sse2, ssse3, avx2, neon, z13, z14 };

// Every path of this build, narrowest first: the portable one, and the
// vector paths this architecture has code for.
inline constexpr BlockPath BLOCK_PATHS[] = {
    BlockPath::portable,
#if SJIS_HAVE_SSE2
    BlockPath::sse2, BlockPath::ssse3, BlockPath::avx2,
#endif
#if SJIS_HAVE_NEON
    BlockPath::neon,
#endif
#if SJIS_HAVE_Z13
    BlockPath::z13, BlockPath::z14,
#endif
};

constexpr const char* block_path_name(BlockPath path) {
    switch (path) {
    case BlockPath::portable: return "portable";
    case BlockPath::sse2: return "sse2";
    case BlockPath::ssse3: return "ssse3";
    case BlockPath::avx2: return "avx2";
    case BlockPath::neon: return "neon";
    case BlockPath::z13: return "z13";
    case BlockPath::z14: return "z14";
    }
    return "?";
}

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

// The fastest path this processor runs, asked of it the first time.
inline BlockPath best_block_path() {
#if SJIS_HAVE_SSE2
    static BlockPath best = BlockPath::portable;
    static bool asked = false;
    if (!asked) {
        asked = true;
        best = processor_runs_avx2() ? BlockPath::avx2 : processor_runs_ssse3() ? BlockPath::ssse3 : BlockPath::sse2;
#if defined(SJIS_WIDEST_PATH)
        // A build that measures a narrower path.
        constexpr auto widest = static_cast<BlockPath>(SJIS_WIDEST_PATH);
        static_assert(widest == BlockPath::portable || widest == BlockPath::sse2 || widest == BlockPath::ssse3);
        best = best > widest ? widest : best;
#endif
    }
    return best;
#elif SJIS_HAVE_NEON
    // Every arm64 processor has NEON.
#if defined(SJIS_WIDEST_PATH)
    return BlockPath::portable;
#else
    return BlockPath::neon;
#endif
#elif SJIS_HAVE_Z13
    // The vector facility (z13 and later) and its first enhancements (z14
    // and later), as the system reports them.
    static const BlockPath best = [] {
        const unsigned long facilities = getauxval(AT_HWCAP);
        const BlockPath found = (facilities & HWCAP_S390_VXE) != 0  ? BlockPath::z14
                                : (facilities & HWCAP_S390_VX) != 0 ? BlockPath::z13
                                                                    : BlockPath::portable;
#if defined(SJIS_WIDEST_PATH)
        // A build that measures a narrower path.
        constexpr auto widest = static_cast<BlockPath>(SJIS_WIDEST_PATH);
        static_assert(widest == BlockPath::portable || widest == BlockPath::z13);
        return found > widest ? widest : found;
#else
        return found;
#endif
    }();
    return best;
#else
    return BlockPath::portable;
#endif
}

// Whether this processor runs `path`: the portable path everywhere, each
// vector path where the fastest is it or a wider one of its architecture.
inline bool block_path_available(BlockPath path) {
    if (path == BlockPath::portable) {
        return true;
    }
    for (const BlockPath p : BLOCK_PATHS) {
        if (p == path) {
            return path <= best_block_path();
        }
    }
    return false;
}
