// The vector operations the block filters use, as one interface over SSE2
// (16 bytes), SSE2 with SSSE3's byte shuffle, AVX2 (32 bytes), arm64's
// NEON (16 bytes) and the vector facility of s390x from z13 on (16 bytes).
// Each operation means the same on every one: `mask` takes the high bit of
// each byte; `any` tells whether a byte mask (each byte all ones or none, as
// the compares make them) has a byte set, which each target tests its own
// cheapest way; `shuffle` gives 0 for an index with its high bit set and
// entry index % 16 for any other. window_ops.inc builds on them. The code
// of each instruction set stands between its SJIS_BEGIN_ and SJIS_END_
// marks.
#pragma once

#include <cstdint>

// On the lambdas of the window loop's masks route, where the compiler
// would leave them out of line: the kernel's state, which the loop's
// lambdas take by reference, then stays in registers instead of memory.
// Measured in instructions per byte: clang 14 on AVX2, wimbrel 2.67 ->
// 2.34, tavagar 2.08 -> 1.83; g++ 12 on s390x (z13, under qemu), wimbrel
// 7.04 -> 5.75, tavagar 4.52 -> 3.57. g++ 12 elsewhere gains under 5 % or
// loses (AVX2 wimbrel +2.5 %, SSE2 +7 %), so it goes to these two alone.
#if defined(__clang__) || defined(__s390x__)
#define SJIS_INLINE_MASKS_ROUTE __attribute__((always_inline))
#else
#define SJIS_INLINE_MASKS_ROUTE
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>

struct NeonOps {
    using V = uint8x16_t;
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = true;  // lookup32 and lookup64 below
    static constexpr bool HAS_POPCOUNT = true;
    // A constant of a window loop, made once in front of it, as a value the
    // compiler cannot see through, so that it stays in its register.
    // Measured under qemu-aarch64 on Shift-JIS text: wimbrel 3.75 -> 3.56
    // instructions per byte.
    static V held(V v) {
        __asm__("" : "+w"(v));
        return v;
    }
    static std::uint64_t lowest_bit(std::uint64_t mask) { return static_cast<std::uint64_t>(__builtin_ctzll(mask)); }
    static std::uint64_t lowest_bit_or(std::uint64_t mask, std::uint64_t none) {
        return mask != 0 ? lowest_bit(mask) : none;
    }
    static unsigned bit_count(std::uint64_t mask) { return static_cast<unsigned>(__builtin_popcountll(mask)); }
    static V load(const unsigned char* p) { return vld1q_u8(p); }
    static void store(unsigned char* p, V v) { vst1q_u8(p, v); }
    static V set1(unsigned char c) { return vdupq_n_u8(c); }
    static V zero() { return vdupq_n_u8(0); }
    static V equal(V a, V b) { return vceqq_u8(a, b); }
    static V greater(V a, V b) { return vcgtq_s8(vreinterpretq_s8_u8(a), vreinterpretq_s8_u8(b)); }  // signed
    static V min_unsigned(V a, V b) { return vminq_u8(a, b); }
    static V add(V a, V b) { return vaddq_u8(a, b); }
    static V sub(V a, V b) { return vsubq_u8(a, b); }
    static V both(V a, V b) { return vandq_u8(a, b); }
    static V either(V a, V b) { return vorrq_u8(a, b); }
    static V exclusive(V a, V b) { return veorq_u8(a, b); }
    static V add_saturated(V a, V b) { return vqaddq_u8(a, b); }
    // The bits of `b` where `m` has none.
    static V but_not(V m, V b) { return vbicq_u8(b, m); }
    static bool any(V v) { return (vmaxvq_u8(v) & 0x80) != 0; }
    // The high bit of each byte, byte i at bit i: each byte's high bit made
    // its whole byte, weighed by its place in its half, and each half added.
    static std::uint64_t mask(V v) {
        static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const V weighed = vandq_u8(vreinterpretq_u8_s8(vshrq_n_s8(vreinterpretq_s8_u8(v), 7)), vld1q_u8(weights));
        return vaddv_u8(vget_low_u8(weighed)) | (static_cast<std::uint64_t>(vaddv_u8(vget_high_u8(weighed))) << 8);
    }
    // mask of a whole window of four vectors at once: the bytes weighed as
    // in mask, and added in pairs three times over, so that byte k of the
    // result is the mask of bytes 8k to 8k + 7.
    static std::uint64_t mask_of_four(V a, V b, V c, V d) {
        static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const V w = vld1q_u8(weights);
        auto weigh = [&](V v) { return vandq_u8(vcltzq_s8(vreinterpretq_s8_u8(v)), w); };
        const V sum = vpaddq_u8(vpaddq_u8(weigh(a), weigh(b)), vpaddq_u8(weigh(c), weigh(d)));
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sum, sum)), 0);
    }
    static V table16(const std::uint8_t* t) { return vld1q_u8(t); }
    static V shuffle(V table, V index) { return vqtbl1q_u8(table, vandq_u8(index, vdupq_n_u8(0x8F))); }
    // Entry `index` of the 32 bytes of `low` and `high`, 0 for an index of
    // 32 and up: one table lookup over both registers.
    static V lookup32(V low, V high, V index) { return vqtbl2q_u8(uint8x16x2_t{{low, high}}, index); }
    // Entry `index` of the 64 bytes at `table`, 0 for an index of 64 and up.
    static V lookup64(const std::uint8_t* table, V index) {
        return vqtbl4q_u8(uint8x16x4_t{{vld1q_u8(table), vld1q_u8(table + 16), vld1q_u8(table + 32), vld1q_u8(table + 48)}},
                          index);
    }
    // All ones in each byte of vector q of a window whose bit is set in
    // `bits`, one bit for each byte of the window: the bits in each byte of
    // a vector, bytes 2q and 2q + 1 of them spread over vector q by a table
    // lookup, and each byte's bit tested. Taking the two bytes out one by
    // one cost 24 instructions a window against 9 (wimbrel 3.58 -> 3.33
    // instructions per byte under qemu-aarch64).
    struct BitsConstants {
        V bit;
        V spread[4];
    };
    static BitsConstants bits_constants() {
        static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        static constexpr std::uint8_t spread[4][16] = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
                                                        {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
                                                        {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
                                                        {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
        return {held(vld1q_u8(weights)),
                {held(vld1q_u8(spread[0])), held(vld1q_u8(spread[1])), held(vld1q_u8(spread[2])),
                 held(vld1q_u8(spread[3]))}};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        const V x = vreinterpretq_u8_u64(vdupq_n_u64(bits));
        return vtstq_u8(vqtbl1q_u8(x, c.spread[q]), c.bit);
    }
};
#endif

#if defined(__s390x__)
#include <cstring>

// Code between these is compiled for the z13 vector facility; the path is
// taken only where the system reports the facility.
#define SJIS_BEGIN_Z13 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=z13\")")
#define SJIS_END_Z13 _Pragma("GCC pop_options")

SJIS_BEGIN_Z13
// The operations in the compiler's generic vectors, which it makes into the
// z13 vector instructions, and two of those instructions named (the sums
// across the bytes that gather a mask). Byte i of a vector is the byte at
// address i, as on the other targets.
struct Z13Ops {
    using V = unsigned char __attribute__((vector_size(16)));
    using SignedV = signed char __attribute__((vector_size(16)));
    using Words = unsigned int __attribute__((vector_size(16)));
    using Doublewords = unsigned long long __attribute__((vector_size(16)));
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = true;  // lookup32 and lookup64 below
    static constexpr bool HAS_POPCOUNT = true;
    // No barrier for the loops' constants: one gained under 4 % (wimbrel
    // 5.33 -> 5.16, burnetto 5.38 -> 5.27 instructions per byte under
    // qemu-s390x).
    static V held(V v) { return v; }
    static std::uint64_t lowest_bit(std::uint64_t mask) { return static_cast<std::uint64_t>(__builtin_ctzll(mask)); }
    static std::uint64_t lowest_bit_or(std::uint64_t mask, std::uint64_t none) {
        return mask != 0 ? lowest_bit(mask) : none;
    }
    static unsigned bit_count(std::uint64_t mask) { return static_cast<unsigned>(__builtin_popcountll(mask)); }
    static V load(const unsigned char* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(unsigned char* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
    static V set1(unsigned char c) { return V{} + c; }
    static V zero() { return V{}; }
    static V equal(V a, V b) { return reinterpret_cast<V>(a == b); }
    static V greater(V a, V b) { return reinterpret_cast<V>(reinterpret_cast<SignedV>(a) > reinterpret_cast<SignedV>(b)); }
    static V min_unsigned(V a, V b) { return a < b ? a : b; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V both(V a, V b) { return a & b; }
    static V either(V a, V b) { return a | b; }
    static V exclusive(V a, V b) { return a ^ b; }
    static V add_saturated(V a, V b) {
        const V sum = a + b;
        return sum | reinterpret_cast<V>(sum < a);
    }
    static V but_not(V m, V b) { return b & ~m; }
    // Vector test under mask: condition code 0 where none of the bits the
    // mask selects is set, 3 where all are.
    static bool any(V v) { return __builtin_s390_vtm(v, v) != 0; }
    // The byte search's own: whether every byte of a byte mask is set, the
    // place of the first that is (16 for none), found by the instruction
    // that finds the first equal bytes of two vectors, and the unsigned
    // compare it tests.
    static bool all(V v) { return __builtin_s390_vtm(v, set1(0xFF)) == 3; }
    static unsigned first_set(V v) { return __builtin_s390_vfeeb(v, set1(0xFF))[7]; }
    static V greater_unsigned(V a, V b) { return reinterpret_cast<V>(a > b); }
    // The high bit of each byte, byte i at bit i: each byte's high bit made
    // its whole byte, weighed by its place in its half, and each half's
    // bytes summed into a doubleword.
    static std::uint64_t mask(V v) {
        const V weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const V weighed = reinterpret_cast<V>(reinterpret_cast<SignedV>(v) >> 7) & weights;
        const Doublewords sums = __builtin_s390_vsumgf(__builtin_s390_vsumb(weighed, V{}), Words{});
        return sums[0] | (sums[1] << 8);
    }
    // mask of a whole window of four vectors at once: each half's weighed
    // bytes summed as in mask, the eight sums (the low byte of each
    // doubleword) gathered into one doubleword, whose first byte, at
    // address 0, is the most significant.
    static std::uint64_t mask_of_four(V a, V b, V c, V d) {
        const V weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        auto sums = [&](V v) {
            const V weighed = reinterpret_cast<V>(reinterpret_cast<SignedV>(v) >> 7) & weights;
            return reinterpret_cast<V>(__builtin_s390_vsumgf(__builtin_s390_vsumb(weighed, V{}), Words{}));
        };
        const V low_bytes = {7, 15, 23, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const V first = __builtin_shuffle(sums(a), sums(b), low_bytes);
        const V second = __builtin_shuffle(sums(c), sums(d), low_bytes);
        const V all = __builtin_shuffle(first, second, V{0, 1, 2, 3, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0});
        return __builtin_bswap64(reinterpret_cast<Doublewords>(all)[0]);
    }
    static V table16(const std::uint8_t* t) { return load(t); }
    // The table twice over takes each index modulo 16; an index with its
    // high bit set then gives 0. (Cutting the index to 5 bits took four
    // more instructions and two constants: wimbrel 5.75 -> 5.33, burnetto
    // 6.08 -> 5.38 instructions per byte under qemu-s390x.)
    static V shuffle(V table, V index) {
        return __builtin_shuffle(table, table, index) & ~reinterpret_cast<V>(reinterpret_cast<SignedV>(index) >> 7);
    }
    // Entry `index` of the 32 bytes of `low` and `high`, 0 for an index of
    // 32 and up: the permute takes an index modulo 32.
    static V lookup32(V low, V high, V index) {
        return __builtin_shuffle(low, high, index) & reinterpret_cast<V>(index < V{} + 32);
    }
    // Entry `index` of the 64 bytes at `table`, 0 for an index of 64 and up:
    // a permute of each half, the one of bit 5 selected.
    static V lookup64(const std::uint8_t* table, V index) {
        const V first = __builtin_shuffle(load(table), load(table + 16), index);
        const V second = __builtin_shuffle(load(table + 32), load(table + 48), index);
        const V in_second = reinterpret_cast<V>((index & 32) != 0);
        return ((second & in_second) | (first & ~in_second)) & reinterpret_cast<V>(index < V{} + 64);
    }
    // All ones in each byte of vector q of a window whose bit is set in
    // `bits`: the two bytes of `bits` for vector q spread over its halves
    // (the doubleword holds byte 7 - k of the mask at address k).
    struct BitsConstants {
        V bit;
    };
    static BitsConstants bits_constants() {
        const V bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        return {held(bit)};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        const V spread = V{} + static_cast<unsigned char>(7 - 2 * q) - (V{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1});
        const V x = __builtin_shuffle(reinterpret_cast<V>(Doublewords{bits, 0}), spread);
        return reinterpret_cast<V>((x & c.bit) != 0);
    }
};
SJIS_END_Z13
#endif

#if defined(__SSE2__)
#include <immintrin.h>

// Code between these is compiled for SSSE3.
#if defined(__clang__)
#define SJIS_BEGIN_SSSE3 _Pragma("clang attribute push (__attribute__((target(\"ssse3\"))), apply_to = function)")
#define SJIS_END_SSSE3 _Pragma("clang attribute pop")
#else
#define SJIS_BEGIN_SSSE3 _Pragma("GCC push_options") _Pragma("GCC target(\"ssse3\")")
#define SJIS_END_SSSE3 _Pragma("GCC pop_options")
#endif

// Code between these is compiled for AVX2, the bit instructions BMI1 and
// BMI2 and POPCNT; the path is taken only where the processor reports all four.
#if defined(__clang__)
#define SJIS_BEGIN_AVX2 _Pragma("clang attribute push (__attribute__((target(\"avx2,bmi,bmi2,popcnt\"))), apply_to = function)")
#define SJIS_END_AVX2 _Pragma("clang attribute pop")
#else
#define SJIS_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt\")")
#define SJIS_END_AVX2 _Pragma("GCC pop_options")
#endif

struct Sse2Ops {
    using V = __m128i;
    static constexpr unsigned LANES = 16;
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
    // The index of the lowest set bit of a mask that has one, as a 64-bit
    // index: one bit scan, where the builtin without BMI1 costs three
    // instructions (a register cleared, the scan, a sign extension).
    static std::uint64_t lowest_bit(std::uint64_t mask) { return static_cast<std::uint64_t>(__builtin_ctzll(mask)); }
    // The same, or `none` for a mask without one, without a branch.
    static std::uint64_t lowest_bit_or(std::uint64_t mask, std::uint64_t none) {
        return mask != 0 ? lowest_bit(mask) : none;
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


// SSE2 with the byte shuffle of SSSE3.
SJIS_BEGIN_SSSE3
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
SJIS_END_SSSE3

SJIS_BEGIN_AVX2
struct Avx2Ops {
    using V = __m256i;
    static constexpr unsigned LANES = 32;
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = false;  // no lookup32 or lookup64
    // The AVX2 loops keep their constants without a barrier (measured: one
    // cost 2 % of burnetto's instructions and gained nothing elsewhere).
    static V held(V v) { return v; }
    // BMI1's tzcnt, which the AVX2 path has, without the register clear
    // that g++ puts in front of it.
    static std::uint64_t lowest_bit(std::uint64_t mask) { return static_cast<std::uint64_t>(__builtin_ctzll(mask)); }
    static std::uint64_t lowest_bit_or(std::uint64_t mask, std::uint64_t none) {
        return mask != 0 ? lowest_bit(mask) : none;
    }
    static constexpr bool HAS_POPCOUNT = true;
    // POPCNT, without the register clear that g++ puts in front of it.
    static unsigned bit_count(std::uint64_t mask) { return static_cast<unsigned>(__builtin_popcountll(mask)); }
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
SJIS_END_AVX2

#endif
