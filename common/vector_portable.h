// The portable target: a 64-bit word as 8 byte lanes, byte i of memory in
// lane i (bits 8i to 8i + 7) whatever the processor's byte order. Every
// operation keeps its lanes apart: no carry or borrow crosses into the next
// lane. Slower than a processor's vectors, faster than a byte at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vector.h"

namespace {

struct WordVector {
    using reg = std::uint64_t;
    static constexpr unsigned LANES = 8;
    static constexpr bool HAS_SHUFFLE = false;

    static constexpr reg ONES = 0x0101010101010101ULL;
    static constexpr reg HIGH = 0x8080808080808080ULL;
    static constexpr reg LOW7 = 0x7F7F7F7F7F7F7F7FULL;

    static reg load(const unsigned char* p) {
        reg w;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap64(w);
        }
        return w;
    }
    static void store(unsigned char* p, reg w) {
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap64(w);
        }
        std::memcpy(p, &w, sizeof w);
    }
    static constexpr reg splat(unsigned char b) { return b * ONES; }
    // A lane of a ^ b is 0 where neither its low seven bits (added to 0x7F)
    // nor its high bit are set.
    static constexpr reg cmpeq(reg a, reg b) {
        const reg x = a ^ b;
        return ~(((x & LOW7) + LOW7) | x) & HIGH;
    }
    // Where the high bits agree, b's low seven bits from 0x80 less a's keep
    // the lane's high bit exactly where a <= b; where they differ, b's high
    // bit tells.
    static constexpr reg cmple(reg a, reg b) {
        const reg low = (b | HIGH) - (a & LOW7);
        const reg differ = a ^ b;
        return ((low & ~differ) | (b & differ)) & HIGH;
    }
    // A lane's low seven bits t plus 0x80 - k (k at most 0x80) carry into
    // the lane's high bit, no further, exactly where t >= k: so each bound
    // is one add on the low seven bits, the two sums differ in their high
    // bits exactly where t is within the bounds' seven bits, and the high
    // bit of v says which half of the byte values a lane is in.
    static constexpr reg in_range(reg v, unsigned char low, unsigned char high) {
        const reg t = v & LOW7;
        const unsigned low7 = low & 0x7FU, high7 = high & 0x7FU;
        const reg from_low = t + (0x80 - low7) * ONES;   // t >= low's seven bits
        const reg past_high = t + (0x7F - high7) * ONES;  // t > high's seven bits
        if (low >= 0x80) {
            return v & (from_low ^ past_high) & HIGH;
        }
        if (high < 0x80) {
            return (low7 == 0 ? ~(v | past_high) : ~v & (from_low ^ past_high)) & HIGH;
        }
        return ((v & ~past_high) | (~v & from_low)) & HIGH;
    }
    static constexpr reg and_(reg a, reg b) { return a & b; }
    static constexpr reg or_(reg a, reg b) { return a | b; }
    static constexpr reg xor_(reg a, reg b) { return a ^ b; }
    static constexpr reg andnot(reg a, reg b) { return a & ~b; }
    static constexpr reg add(reg a, reg b) { return ((a & LOW7) + (b & LOW7)) ^ ((a ^ b) & HIGH); }
    static constexpr reg sub(reg a, reg b) { return ((a | HIGH) - (b & LOW7)) ^ ((a ^ ~b) & HIGH); }
    static constexpr reg adds(reg a, reg b) {
        const reg sum = add(a, b);
        const reg carry = ((a & b) | ((a | b) & ~sum)) & HIGH;  // out of each lane's top bit
        return sum | ((carry >> 7) * 0xFF);
    }
    // The high bits of a word's 8 lanes, lane i at bit i: the multiply moves
    // the high bit of lane i to bit 56 + i, each of its partial products to
    // a place of its own, so none carries.
    static constexpr std::uint64_t lane_bits(reg w) { return ((w & HIGH) * 0x0002040810204081ULL) >> 56; }
    static constexpr std::uint64_t high_bits(const reg (&w)[8]) {
        std::uint64_t all = 0;
        for (unsigned q = 0; q < 8; ++q) {
            all |= lane_bits(w[q]) << (8 * q);
        }
        return all;
    }
    // Only the words that hold a byte of `below` are compared, each loaded
    // again, which keeps the window's words out of memory: in text most
    // hold none. Among bytes below 0x20 a lane's low five bits tell its
    // value, and 0x7F added to them carries into the lane's high bit, no
    // further, exactly where they are not b's; the other lanes are dropped.
    static std::uint64_t equal_below(const unsigned char* p, const reg (&)[8], std::uint64_t below, unsigned char b) {
        std::uint64_t bits = 0;
        for (std::uint64_t rest = below; rest != 0;) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(rest)) & ~7U;  // the word's first byte
            bits |= lane_bits(~(((load(p + at) & (0x1F * ONES)) ^ splat(b)) + LOW7)) << at;
            rest &= ~std::uint64_t{0xFF} << at;
        }
        return bits & below;
    }
};

static_assert(VectorTarget<WordVector>);

// Every operation against a byte-at-a-time model, each byte value in a
// lane among bytes of every kind, against bytes from both ends and the
// middle, and in the ranges the kernels ask for and at their edges.
constexpr bool word_lanes_are_exact() {
    using W = WordVector;
    constexpr unsigned char probes[] = {0x00, 0x01, 0x1F, 0x20, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    constexpr unsigned char ranges[][2] = {{0x00, 0x1F}, {0xA1, 0xDC}, {0x5B, 0x7A}, {0x5B, 0xFF},
                                           {0x80, 0xFF}, {0x00, 0xFF}, {0x20, 0x20}, {0x7F, 0x81}};
    constexpr unsigned LANES_LOOKED_AT[] = {0, 5};
    for (unsigned a = 0; a < 256; ++a) {
        const W::reg wa = (W::splat(static_cast<unsigned char>(a)) & 0x00FFFFFF00FFFFFFULL) | 0xFF000000FF000000ULL;
        for (const unsigned lane : LANES_LOOKED_AT) {
            const unsigned sh = 8 * lane;
            const unsigned x = static_cast<unsigned>((wa >> sh) & 0xFF);
            auto lane_of = [&](W::reg r) { return static_cast<unsigned>((r >> sh) & 0xFF); };
            for (const unsigned char b : probes) {
                const W::reg wb = W::splat(b);
                if (((lane_of(W::cmpeq(wa, wb)) & 0x80) != 0) != (x == b) ||
                    ((lane_of(W::cmple(wa, wb)) & 0x80) != 0) != (x <= b) ||
                    ((lane_of(W::cmple(wb, wa)) & 0x80) != 0) != (b <= x) ||
                    lane_of(W::add(wa, wb)) != ((x + b) & 0xFF) || lane_of(W::sub(wa, wb)) != ((x - b) & 0xFF) ||
                    lane_of(W::adds(wa, wb)) != (x + b > 0xFF ? 0xFFU : x + b)) {
                    return false;
                }
            }
            for (const auto& range : ranges) {
                const bool within = x >= range[0] && x <= range[1];
                if (((lane_of(W::in_range(wa, range[0], range[1])) & 0x80) != 0) != within) {
                    return false;
                }
            }
        }
    }
    for (unsigned lanes = 0; lanes < 256; ++lanes) {
        W::reg w[8] = {};
        for (unsigned i = 0; i < 8; ++i) {
            w[3] |= W::reg{(lanes >> i) & 1} << (8 * i + 7);
        }
        if (W::high_bits(w) != std::uint64_t{lanes} << 24) {
            return false;
        }
    }
    return true;
}
static_assert(word_lanes_are_exact());

}  // namespace
