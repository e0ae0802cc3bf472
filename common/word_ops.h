// The portable target's operations: 64 bytes of a window as eight 64-bit
// words, each byte a lane of its word. The tests on the words are exact
// per byte (no lane carries into the next), and each gives the high bit of
// a lane; bits_of gathers them into a bit a byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dos_lines.h"
#include "sjis.h"

namespace word_ops {

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr unsigned WINDOW = 64;

// Eight bytes, byte i of the input in lane i (bits 8i to 8i + 7) whatever
// the processor's byte order.
inline std::uint64_t load_word(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        w = __builtin_bswap64(w);
    }
    return w;
}

// The high bit of each lane whose byte is `bound` (at most 0x80) or more.
constexpr std::uint64_t at_least(std::uint64_t w, unsigned bound) {
    return (((w & LOW7) + (0x80 - bound) * ONES) | w) & HIGH;
}

// The high bit of each lane whose byte is `b`: the lane of `w ^ b` is 0
// when neither its low seven bits (added to 0x7F) nor its high bit are set.
constexpr std::uint64_t equal_to(std::uint64_t w, unsigned char b) {
    const std::uint64_t x = w ^ (b * ONES);
    return ~(((x & LOW7) + LOW7) | x) & HIGH;
}

// The high bit of each lane whose byte is in the lead ranges: with bit 5
// flipped, one range of the upper half (sjis.h).
// The flip leaves the high bit, so that the low seven bits are flipped
// after the mask, as the other tests take them.
static_assert(FLIPPED_LEAD_LOW >= 0x80 && FLIPPED_LEAD_HIGH < 0x100 && LEAD_FLIP < 0x80);
constexpr std::uint64_t lead_range(std::uint64_t w) {
    const std::uint64_t low = (w & LOW7) ^ (LEAD_FLIP * ONES);
    const std::uint64_t from_first = low + (0x80 - (FLIPPED_LEAD_LOW & 0x7F)) * ONES;
    const std::uint64_t past_last = low + (0x80 - ((FLIPPED_LEAD_HIGH & 0x7F) + 1)) * ONES;
    return w & (from_first ^ past_last) & HIGH;  // as in in_span_or_high
}

// The high bits of the lanes (no other bit set) as 8 bits, lane i at bit
// i: the multiply moves the high bit of lane i to bit 56 + i, and each of
// its 64 partial products to a place of its own, so none carries.
constexpr std::uint64_t bits_of(std::uint64_t high_bits) {
    return (high_bits * 0x0002040810204081ULL) >> 56;
}

constexpr bool word_tests_are_exact() {
    for (unsigned b = 0; b < 256; ++b) {
        // The byte in every lane, and in one lane among bytes of every kind.
        const std::uint64_t everywhere = b * ONES;
        const std::uint64_t among = (std::uint64_t{0xFF} << 8) | (std::uint64_t{b} << 16) | 0x1F;
        for (const std::uint64_t w : {everywhere, among}) {
            const unsigned lane = w == everywhere ? 0 : 2;
            const bool is_below = ((at_least(w, 0x20) >> (8 * lane + 7)) & 1) == 0;
            const bool is_lead = ((lead_range(w) >> (8 * lane + 7)) & 1) != 0;
            const bool from_0x5b = ((at_least(w, 0x5B) >> (8 * lane + 7)) & 1) != 0;
            if (is_below != (b < 0x20) || is_lead != is_sjis_lead(static_cast<std::uint8_t>(b)) ||
                from_0x5b != (b >= 0x5B)) {
                return false;
            }
            for (const unsigned c : {0x00U, 0x0AU, 0x0DU, 0x1AU, 0x7FU, 0x80U, 0xFFU}) {
                if ((((equal_to(w, static_cast<unsigned char>(c)) >> (8 * lane + 7)) & 1) != 0) != (b == c)) {
                    return false;
                }
            }
        }
    }
    for (unsigned lanes = 0; lanes < 256; ++lanes) {
        std::uint64_t high_bits = 0;
        for (unsigned i = 0; i < 8; ++i) {
            high_bits |= std::uint64_t{(lanes >> i) & 1} << (8 * i + 7);
        }
        if (bits_of(high_bits) != lanes) {
            return false;
        }
    }
    return true;
}
static_assert(word_tests_are_exact());

// The bits of a window: its bytes below 0x20, of the lead ranges and, where
// HIGH_BITS, of the upper half and of the ASCII bytes from ASCII_FROM on
// (none where it is 0x80).
struct WindowBits {
    std::uint64_t control;
    std::uint64_t lead_ranges;
    std::uint64_t high;
};

template <bool HIGH_BITS, unsigned ASCII_FROM = 0x80>
inline WindowBits window_bits(const unsigned char* at) {
    static_assert(ASCII_FROM >= 0x20 && ASCII_FROM <= 0x80);
    WindowBits bits{0, 0, 0};
    if constexpr (HIGH_BITS) {
        // The bytes below 0x20 and those of the lead ranges in one mask, told
        // apart by the high one, which holds every byte of the upper half and
        // none below 0x20: a gather a word less (x86-64, instructions per byte
        // of Shift-JIS text: wimbrel 7.22 -> 6.64, tavagar 5.67 -> 4.72).
        std::uint64_t below_or_lead = 0;
        for (unsigned q = 0; q < WINDOW / 8; ++q) {
            const std::uint64_t w = load_word(at + 8 * q);
            below_or_lead |= bits_of(lead_range(w) | (~at_least(w, 0x20) & HIGH)) << (8 * q);
            bits.high |= bits_of(at_least(w, ASCII_FROM)) << (8 * q);
        }
        bits.control = below_or_lead & ~bits.high;
        bits.lead_ranges = below_or_lead & bits.high;
        return bits;
    }
    // The bytes below 0x20 in a pass of their own, the words read again: in
    // one pass with the others, g++ kept more values than there are
    // registers (x86-64 burnetto 8.11 -> 7.93 instructions per byte).
    for (unsigned q = 0; q < WINDOW / 8; ++q) {
        bits.control |= bits_of(at_least(load_word(at + 8 * q), 0x20)) << (8 * q);
    }
    for (unsigned q = 0; q < WINDOW / 8; ++q) {
        bits.lead_ranges |= bits_of(lead_range(load_word(at + 8 * q))) << (8 * q);
    }
    bits.control = ~bits.control;
    return bits;
}

}  // namespace word_ops
