// The patterns of burnetto's insertion of markers by a byte shuffle: for
// each pattern of markers in front of a group of 8 bytes, where each output
// byte comes from, where the markers go, and how many bytes come out.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// `source`: the shuffle's index of each output byte into the group's 8
// bytes, 0x80 (no byte) for a marker and behind the output; `markers`: all
// ones where a marker goes.
// `length` of each pattern stands in a table of its own, so that an entry
// is two vectors.
struct InsertPattern {
    alignas(16) std::uint8_t source[16];
    alignas(16) std::uint8_t markers[16];
};

struct InsertPatterns {
    std::array<InsertPattern, 256> of;
    std::array<std::uint8_t, 256> length;
};

constexpr InsertPatterns insert_patterns() {
    InsertPatterns all{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        InsertPattern& p = all.of[bits];
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((bits >> i) & 1) {
                p.source[n] = 0x80;
                p.markers[n++] = 0xFF;
            }
            p.source[n] = static_cast<std::uint8_t>(i);
            p.markers[n++] = 0;
        }
        for (; n < 16; ++n) {
            p.source[n] = 0x80;
            p.markers[n] = 0;
        }
        all.length[bits] = static_cast<std::uint8_t>(8 + std::popcount(bits));
    }
    return all;
}

inline constexpr InsertPatterns INSERT_PATTERNS = insert_patterns();

// A pattern gives the group's bytes in their order, a marker in front of
// each whose bit is set.
constexpr bool patterns_insert_the_markers() {
    for (unsigned bits = 0; bits < 256; ++bits) {
        const InsertPattern& p = INSERT_PATTERNS.of[bits];
        unsigned next = 0;
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((bits >> i) & 1) {
                if (p.markers[k] != 0xFF || p.source[k] != 0x80) {
                    return false;
                }
                ++k;
            }
            if (p.markers[k] != 0 || p.source[k] != next++) {
                return false;
            }
            ++k;
        }
        if (k != INSERT_PATTERNS.length[bits]) {
            return false;
        }
    }
    return true;
}
static_assert(patterns_insert_the_markers());
