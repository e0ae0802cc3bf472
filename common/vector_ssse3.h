// SSE2 with SSSE3's byte shuffle, 16 bytes a vector.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector_sse2.h"

#include "vector_ops.h"

#if !(defined(__SSSE3__))
#error "vector_ssse3.h is compiled for SSSE3 (-mssse3)"
#endif

namespace {

struct Ssse3Ops : Sse2Ops {
    static constexpr bool HAS_SHUFFLE = true;
    // A 16-entry table, and a byte shuffle through it: an index with its
    // high bit set gives 0.
    static V table16(const std::uint8_t* t) { return _mm_loadu_si128(reinterpret_cast<const V*>(t)); }
    static V shuffle(V table, V index) { return _mm_shuffle_epi8(table, index); }
    // bytes_of_bits with one shuffle in place of the unpacking: the window's
    // bits go into a register once, and each vector takes its two bytes of
    // them, each into 8 lanes.
    struct BitsConstants {
        V bit;
    };
    alignas(16) static constexpr unsigned char SPREAD[4][16] = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
                                                                {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
                                                                {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
                                                                {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
    static BitsConstants bits_constants() {
        return {held(_mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL)))};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        const V x = _mm_set_epi64x(0, static_cast<long long>(bits));
        const V spread = _mm_load_si128(reinterpret_cast<const V*>(SPREAD[q]));
        return _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(x, spread), c.bit), c.bit);
    }
};

}  // namespace
