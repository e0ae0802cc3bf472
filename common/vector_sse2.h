// SSE2, 16 bytes a vector, which every x86-64 processor has.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector_ops.h"

#if !(defined(__SSE2__))
#error "vector_sse2.h is for x86-64"
#endif

namespace {

struct Sse2Ops : BitOps {
    using V = __m128i;
    static constexpr unsigned LANES = 16;
    static constexpr unsigned REGISTERS = 16;  // vector registers
    static constexpr bool HAS_SHUFFLE = false;  // the byte shuffle is SSSE3
    static constexpr bool HAS_WIDE_LOOKUP = false;  // no lookup32 or lookup64
    // A constant of a window loop, made once in front of it, as a value the
    // compiler cannot see through: it then keeps it in a register (or reads
    // it back from the stack) instead of building it again in every window.
    // Measured with g++ 12 on Shift-JIS text: wimbrel 5.28 -> 4.98
    // instructions per byte on SSE2, 3.94 -> 3.80 on SSSE3.
    static V held(V v) {
        __asm__("" : "+x"(v));
        return v;
    }
    static constexpr bool HAS_POPCOUNT = false;  // not every processor of these paths has POPCNT
    // The set bits of a mask counted in the register, as the library's
    // count without POPCNT does, but inline instead of a call (burnetto's
    // LF text: SSSE3 4.82 -> 4.39, SSE2 10.69 -> 9.81 instructions per byte).
    static unsigned bit_count(std::uint64_t mask) {
        mask -= (mask >> 1) & 0x5555555555555555ULL;
        mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
        mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<unsigned>((mask * 0x0101010101010101ULL) >> 56);
    }
    static V load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(unsigned char* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V set1(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static V zero() { return _mm_setzero_si128(); }
    static V equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }  // signed
    static V min_unsigned(V a, V b) { return _mm_min_epu8(a, b); }
    static V add(V a, V b) { return _mm_add_epi8(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi8(a, b); }
    static V both(V a, V b) { return _mm_and_si128(a, b); }
    static V either(V a, V b) { return _mm_or_si128(a, b); }
    static V exclusive(V a, V b) { return _mm_xor_si128(a, b); }
    static std::uint64_t mask(V v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    static bool any(V v) { return _mm_movemask_epi8(v) != 0; }  // of a byte mask
    static unsigned first_set(V m) { return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(m)))); }
    static V at_most(V a, V b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }
    static V add_saturated(V a, V b) { return _mm_adds_epu8(a, b); }
    // The bits of `b` where `m` has none.
    static V but_not(V m, V b) { return _mm_andnot_si128(m, b); }
    // All ones in each byte of vector q of a window whose bit is set in
    // `bits`, one bit for each byte of the window; the constants made once
    // by bits_constants.
    struct BitsConstants {
        V bit;
    };
    static BitsConstants bits_constants() { return {Sse2Ops::held(_mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL)))}; }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        V x = _mm_cvtsi32_si128(static_cast<int>((bits >> (LANES * q)) & 0xFFFF));
        x = _mm_unpacklo_epi8(x, x);
        x = _mm_unpacklo_epi16(x, x);
        x = _mm_unpacklo_epi32(x, x);  // byte 0 in lanes 0-7, byte 1 in lanes 8-15
        return _mm_cmpeq_epi8(_mm_and_si128(x, c.bit), c.bit);
    }
};

}  // namespace
