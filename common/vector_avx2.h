// AVX2, 32 bytes a vector, with the bit instructions BMI1, BMI2 and POPCNT.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector_ops.h"

#if !(defined(__AVX2__) && defined(__BMI__) && defined(__BMI2__) && defined(__POPCNT__))
#error "vector_avx2.h is compiled for AVX2, BMI1, BMI2 and POPCNT"
#endif

namespace {

struct Avx2Ops : BitOps {
    using V = __m256i;
    static constexpr unsigned LANES = 32;
    static constexpr unsigned REGISTERS = 16;  // vector registers
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = false;  // no lookup32 or lookup64
    // The AVX2 loops keep their constants without a barrier (measured: one
    // cost 2 % of burnetto's instructions and gained nothing elsewhere).
    static V held(V v) { return v; }
    static V load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void store(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V set1(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V greater(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    static V min_unsigned(V a, V b) { return _mm256_min_epu8(a, b); }
    static V add(V a, V b) { return _mm256_add_epi8(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V both(V a, V b) { return _mm256_and_si256(a, b); }
    static V either(V a, V b) { return _mm256_or_si256(a, b); }
    static V exclusive(V a, V b) { return _mm256_xor_si256(a, b); }
    static std::uint64_t mask(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
    static bool any(V v) { return _mm256_testz_si256(v, v) == 0; }  // of a byte mask
    static unsigned first_set(V m) { return static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(m)))); }
    static V at_most(V a, V b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
    static V add_saturated(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V but_not(V m, V b) { return _mm256_andnot_si256(m, b); }
    // A 16-entry table in each 128-bit lane, and a byte shuffle through it:
    // an index with its high bit set gives 0.
    static V table16(const std::uint8_t* t) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static V shuffle(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    // As Ssse3Ops::bytes_of_bits: the window's bits in every 64-bit lane
    // once, each 128-bit lane of vector q taking its two bytes of them.
    struct BitsConstants {
        V bit;
    };
    alignas(32) static constexpr unsigned char SPREAD[2][32] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
        {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
    static BitsConstants bits_constants() {
        return {held(_mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL)))};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        const V x = _mm256_set1_epi64x(static_cast<long long>(bits));
        const V spread = _mm256_load_si256(reinterpret_cast<const V*>(SPREAD[q]));
        return _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(x, spread), c.bit), c.bit);
    }
};

}  // namespace
