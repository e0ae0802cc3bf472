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
    static constexpr unsigned REGISTERS = 32;  // vector registers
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
    // Whether any byte of `v` is `least` or greater, unsigned: by the
    // greatest of its bytes.
    static bool any_at_least(V v, unsigned char least) { return vmaxvq_u8(v) >= least; }
    static unsigned first_set(V m) { return static_cast<unsigned>(__builtin_ctzll(nibbles(m))) / 4; }
    static V at_most(V a, V b) { return vcleq_u8(a, b); }
    // A window of four vectors taken apart by its bytes' places, as the
    // four-register load and store lay it out: vector k holds bytes k, k + 4,
    // k + 8, ... of its 64, and one instruction loads or stores the whole
    // window. The operations of single vectors work on it byte by byte as
    // on any; mask_of_four and bytes_of_bits below keep bit i for byte i of
    // the window, and where a kernel needs a window's bytes in their order
    // it reads them from memory (window_ops.h). Against four vectors in
    // the bytes' order, whose masks took weights and three pairwise adds,
    // measured in instructions per byte under qemu-aarch64: wimbrel
    // 2.72 -> 2.39, tavagar 2.16 -> 2.04, burnetto 2.91 -> 2.79.
    static void load_four(const unsigned char* p, V (&v)[4]) {
        const uint8x16x4_t x = vld4q_u8(p);
        for (unsigned k = 0; k < 4; ++k) {
            v[k] = x.val[k];
        }
    }
    static void store_four(unsigned char* p, const V (&v)[4]) { vst4q_u8(p, uint8x16x4_t{{v[0], v[1], v[2], v[3]}}); }
    // 64 bytes from `from` put at `to`, all read before any is written:
    // one four-register load and store of the bytes in their order.
    static void move_64(unsigned char* to, const unsigned char* from) { vst1q_u8_x4(to, vld1q_u8_x4(from)); }
    // mask of a window of four vectors so laid out: each vector's high bits
    // shifted in under those of the next, so that byte j holds the four
    // bits of bytes 4j to 4j + 3 twice, high and low, and each pair of
    // bytes narrowed to the nibbles of its two groups: bit 4j + k is byte
    // j of vector k.
    static std::uint64_t mask_of_four(V a, V b, V c, V d) {
        const V four = vsriq_n_u8(vsriq_n_u8(d, c, 1), vsriq_n_u8(b, a, 1), 2);
        return nibbles(vsriq_n_u8(four, four, 4));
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
    // All ones in each byte of vector q of a window (laid out as above)
    // whose bit is set in `bits`, one bit for each byte of the window: byte j
    // of every vector is of the bits' byte j / 2, and of its bit 4 (j % 2) +
    // q, so that one table lookup spreads the bits' bytes for all four
    // vectors and each tests its own bits.
    struct BitsConstants {
        V spread;
        V bit[4];
    };
    static BitsConstants bits_constants() {
        static constexpr std::uint8_t spread[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
        static constexpr std::uint8_t bits[4][16] = {{1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16, 1, 16},
                                                      {2, 32, 2, 32, 2, 32, 2, 32, 2, 32, 2, 32, 2, 32, 2, 32},
                                                      {4, 64, 4, 64, 4, 64, 4, 64, 4, 64, 4, 64, 4, 64, 4, 64},
                                                      {8, 128, 8, 128, 8, 128, 8, 128, 8, 128, 8, 128, 8, 128, 8, 128}};
        return {held(vld1q_u8(spread)),
                {held(vld1q_u8(bits[0])), held(vld1q_u8(bits[1])), held(vld1q_u8(bits[2])), held(vld1q_u8(bits[3]))}};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        return vtstq_u8(vqtbl1q_u8(vreinterpretq_u8_u64(vdupq_n_u64(bits)), c.spread), c.bit[q]);
    }
};

}  // namespace
