// arm64's NEON, 16 bytes a register. It has no instruction that gathers a
// byte mask's bits: high_bits() weighs each byte by its bit and adds them up in
// pairs.
#pragma once

#include <arm_neon.h>
#include <cstdint>

#include "vector.h"

namespace {

struct NeonVector {
    using reg = uint8x16_t;
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    using Vector16 = NeonVector;

    static reg load(const unsigned char* p) { return vld1q_u8(p); }
    static void store(unsigned char* p, reg v) { vst1q_u8(p, v); }
    static reg splat(unsigned char b) { return vdupq_n_u8(b); }
    static reg cmpeq(reg a, reg b) { return vceqq_u8(a, b); }
    static reg cmple(reg a, reg b) { return vcleq_u8(a, b); }
    // The distance from `low`, wrapping below it, within the range's width.
    static reg in_range(reg v, unsigned char low, unsigned char high) {
        return cmple(sub(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
    }
    static reg and_(reg a, reg b) { return vandq_u8(a, b); }
    static reg or_(reg a, reg b) { return vorrq_u8(a, b); }
    static reg xor_(reg a, reg b) { return veorq_u8(a, b); }
    static reg andnot(reg a, reg b) { return vbicq_u8(a, b); }
    static reg add(reg a, reg b) { return vaddq_u8(a, b); }
    static reg sub(reg a, reg b) { return vsubq_u8(a, b); }
    static reg adds(reg a, reg b) { return vqaddq_u8(a, b); }
    static std::uint64_t high_bits(const reg (&w)[4]) {
        static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const reg weight = vld1q_u8(weights);
        reg m[4];
        for (unsigned q = 0; q < 4; ++q) {
            // The high bit to all of the byte, then the byte's own bit.
            m[q] = vandq_u8(vreinterpretq_u8_s8(vshrq_n_s8(vreinterpretq_s8_u8(w[q]), 7)), weight);
        }
        const reg sum = vpaddq_u8(vpaddq_u8(m[0], m[1]), vpaddq_u8(m[2], m[3]));
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sum, sum)), 0);
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[4], std::uint64_t, unsigned char b) {
        return equal_bits<NeonVector>(w, b);
    }
    static reg table16(const std::uint8_t* t) { return vld1q_u8(t); }
    // NEON's lookup gives 0 for any index from 16 on: the bits between the
    // high one and the low four go first.
    static reg shuffle(reg table, reg index) { return vqtbl1q_u8(table, vandq_u8(index, vdupq_n_u8(0x8F))); }
    // Register q takes bytes 2q and 2q + 1 of the bits, each into 8 lanes,
    // and each lane tests its own bit of them.
    static void byte_masks(std::uint64_t bits, reg (&w)[4]) {
        static constexpr std::uint8_t spread[4][16] = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
                                                        {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
                                                        {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
                                                        {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
        static constexpr std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const reg x = vreinterpretq_u8_u64(vdupq_n_u64(bits));
        const reg bit = vld1q_u8(weights);
        for (unsigned q = 0; q < 4; ++q) {
            w[q] = vtstq_u8(vqtbl1q_u8(x, vld1q_u8(spread[q])), bit);
        }
    }
};

static_assert(VectorTarget<NeonVector>);

}  // namespace
