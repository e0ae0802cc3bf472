// arm64's NEON, 16 bytes a vector, which every arm64 processor has.
#pragma once

#include <cstdint>
#include <arm_neon.h>

#include "vector_ops.h"

#if !(defined(__aarch64__) && defined(__ARM_NEON))
#error "vector_neon.h is for arm64 with NEON"
#endif

namespace {

struct NeonOps : BitOps {
    using V = uint8x16_t;
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = true;  // lookup32 and lookup64 below
    // A constant of a window loop, made once in front of it, as a value the
    // compiler cannot see through, so that it stays in its register.
    // Measured under qemu-aarch64 on Shift-JIS text: wimbrel 3.75 -> 3.56
    // instructions per byte.
    static V held(V v) {
        __asm__("" : "+w"(v));
        return v;
    }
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
    // A byte mask narrowed to 4 bits a byte, byte i at bits 4i to 4i + 3.
    static std::uint64_t nibbles(V m) {
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(m), 4)), 0);
    }
    static bool any(V m) { return nibbles(m) != 0; }
    static unsigned first_set(V m) { return static_cast<unsigned>(__builtin_ctzll(nibbles(m))) / 4; }
    static V at_most(V a, V b) { return vcleq_u8(a, b); }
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

}  // namespace
