// SSE2, 16 bytes a register: every x86-64 processor has it.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector.h"

namespace {

struct Sse2Vector {
    using reg = __m128i;
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = false;  // the byte shuffle is SSSE3's

    static reg load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const reg*>(p)); }
    static void store(unsigned char* p, reg v) { _mm_storeu_si128(reinterpret_cast<reg*>(p), v); }
    static reg splat(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static reg cmpeq(reg a, reg b) { return _mm_cmpeq_epi8(a, b); }
    static reg cmple(reg a, reg b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
    // The distance from `low`, wrapping below it, within the range's width.
    static reg in_range(reg v, unsigned char low, unsigned char high) {
        return cmple(sub(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
    }
    static reg and_(reg a, reg b) { return _mm_and_si128(a, b); }
    static reg or_(reg a, reg b) { return _mm_or_si128(a, b); }
    static reg xor_(reg a, reg b) { return _mm_xor_si128(a, b); }
    static reg andnot(reg a, reg b) { return _mm_andnot_si128(b, a); }
    static reg add(reg a, reg b) { return _mm_add_epi8(a, b); }
    static reg sub(reg a, reg b) { return _mm_sub_epi8(a, b); }
    static reg adds(reg a, reg b) { return _mm_adds_epu8(a, b); }
    // The gather gives 16 bits and clears the rest of its word: taken as
    // unsigned, not as 16 bits, they need no zero extension of their own.
    static std::uint64_t high_bits(const reg (&w)[4]) {
        std::uint64_t all = 0;
        for (unsigned q = 0; q < 4; ++q) {
            all |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(w[q]))} << (16 * q);
        }
        return all;
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[4], std::uint64_t, unsigned char b) {
        return equal_bits<Sse2Vector>(w, b);
    }
};

static_assert(VectorTarget<Sse2Vector>);

}  // namespace
