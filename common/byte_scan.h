// Helpers for working through a buffer 16 bytes at a time: byte masks (SSE2
// on x86-64) and the resolution of Shift-JIS pairs on a bit mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#define SJIS_HAVE_SSE2 1
#else
#define SJIS_HAVE_SSE2 0
#endif

// Which implementation a block filter uses. The vector paths fall back to
// `portable` where the processor lacks them; `fastest` is the fastest this
// processor runs, asked of the processor when the first input has come (an
// empty run never asks: in a virtual machine each question is slow).
enum class BlockPath { portable, sse2, avx2, fastest };

#if SJIS_HAVE_SSE2
// AVX2, and a system that saves the 256-bit registers. Asked of the processor
// directly: the compiler's own test would ask it at every start.
inline bool processor_runs_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const auto top = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    if (top < 7) {
        return false;
    }
    __cpuid(1, a, b, c, d);
    if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return false;
    }
    unsigned saved = 0, high = 0;
    __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
    if ((saved & 0x6) != 0x6) {  // the SSE and AVX register states
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
}
#endif

// The fastest path this processor runs.
inline BlockPath best_block_path() {
#if SJIS_HAVE_SSE2
    static BlockPath best = BlockPath::fastest;
    if (best == BlockPath::fastest) {
        best = processor_runs_avx2() ? BlockPath::avx2 : BlockPath::sse2;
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

// Whether this processor runs `path` as asked.
inline bool block_path_available(BlockPath path) {
    return path == BlockPath::portable || path == BlockPath::fastest ||
           (SJIS_HAVE_SSE2 && (path == BlockPath::sse2 || best_block_path() == BlockPath::avx2));
}

constexpr std::uint64_t EVEN_BITS = 0x5555555555555555ULL;
constexpr std::uint64_t ODD_BITS = 0xAAAAAAAAAAAAAAAAULL;

// The pairs of a window of up to 64 bytes. `lead_range` marks the bytes of
// the lead ranges; `trail_first` says that byte 0 is the second byte of a
// pair begun in front of the window. A lead byte takes the byte after it,
// whatever it is, so in a run of lead-range bytes every other one leads.
struct PairBits {
    std::uint64_t leads;   // bytes that begin a pair
    std::uint64_t trails;  // second bytes within the window
};

// Whether the byte after the first `width` bytes is a second byte.
constexpr bool trail_after(const PairBits& pairs, unsigned width) {
    return width == 0 ? (pairs.trails & 1) != 0 : ((pairs.leads >> (width - 1)) & 1) != 0;
}

constexpr PairBits resolve_pairs(std::uint64_t lead_range, bool trail_first) {
    const std::uint64_t first = trail_first ? 1 : 0;
    const std::uint64_t l = lead_range & ~first;
    const std::uint64_t starts = l & ~(l << 1);
    // Adding a run's start bit clears the run: this picks the runs that
    // start on an odd position, whose leads stand on odd positions.
    const std::uint64_t odd_runs = l & ~(l + (starts & ODD_BITS));
    const std::uint64_t leads = ((l & ~odd_runs) & EVEN_BITS) | (odd_runs & ODD_BITS);
    return {leads, (leads << 1) | first};
}

static_assert(resolve_pairs(0b0, false).trails == 0);
static_assert(resolve_pairs(0b1, false).trails == 0b10);
static_assert(resolve_pairs(0b111, false).leads == 0b101 && resolve_pairs(0b111, false).trails == 0b1010);
static_assert(resolve_pairs(0b110, false).leads == 0b010);
static_assert(resolve_pairs(0b11, true).leads == 0b10 && resolve_pairs(0b11, true).trails == 0b101);

constexpr std::uint64_t low_bits(unsigned width) {
    return width >= 64 ? ~0ULL : (1ULL << width) - 1;
}

inline unsigned lowest_bit(std::uint64_t mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

#if SJIS_HAVE_SSE2

inline std::uint32_t byte_mask(__m128i v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}

inline __m128i equal_to(__m128i v, unsigned char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
}

#endif

// The first position of `p[0, n)` holding a byte below 0x20; n when there is none.
inline std::size_t find_control_byte(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
#if SJIS_HAVE_SSE2
    const __m128i top = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t hits = byte_mask(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v));
        if (hits != 0) {
            return i + lowest_bit(hits);
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] < 0x20) {
            return i;
        }
    }
    return n;
}

// The first position of `p[0, n)` holding a, b or c; n when there is none.
inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c) {
    std::size_t i = 0;
#if SJIS_HAVE_SSE2
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t hits =
            byte_mask(_mm_or_si128(_mm_or_si128(equal_to(v, a), equal_to(v, b)), equal_to(v, c)));
        if (hits != 0) {
            return i + lowest_bit(hits);
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c) {
            return i;
        }
    }
    return n;
}
