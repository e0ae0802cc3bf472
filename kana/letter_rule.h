// The forward table's ASCII half as the vector kernels apply it: every ASCII
// source lies in the 32 bytes from LETTER_SPAN_BASE, and each byte there
// moves by the offset of its entry in two 16-entry tables, one byte shuffle
// each. Derived from forward_map and checked against it for every byte, so
// that the table and the rule cannot part.
#pragma once

#include <array>
#include <cstdint>

#include "tables.h"

constexpr unsigned LETTER_SPAN_BASE = 0x5B;
constexpr unsigned LETTER_SPAN = 32;

// The offset that turns byte LETTER_SPAN_BASE + i into its replacement.
constexpr std::array<std::uint8_t, LETTER_SPAN> LETTER_OFFSETS = [] {
    std::array<std::uint8_t, LETTER_SPAN> offsets{};
    for (unsigned i = 0; i < LETTER_SPAN; ++i) {
        offsets[i] = static_cast<std::uint8_t>(forward_map[LETTER_SPAN_BASE + i] - (LETTER_SPAN_BASE + i));
    }
    return offsets;
}();

// The rule for a byte b: b plus the offset of its entry, or b outside the span.
constexpr std::uint8_t letter_rule(unsigned b) {
    return b >= LETTER_SPAN_BASE && b < LETTER_SPAN_BASE + LETTER_SPAN
               ? static_cast<std::uint8_t>(b + LETTER_OFFSETS[b - LETTER_SPAN_BASE])
               : static_cast<std::uint8_t>(b);
}

constexpr bool letter_rule_is_the_table() {
    for (unsigned b = 0; b < 0x80; ++b) {
        if (letter_rule(b) != forward_map[b]) {
            return false;
        }
    }
    return true;
}
static_assert(letter_rule_is_the_table(), "the vector letter rule must give forward_map for every ASCII byte");

// No lead byte is a source of either table, so a kernel may convert a lead
// byte with its pair's single bytes and leave only second bytes to restore.
constexpr bool leads_are_no_sources(const ByteMap& map) {
    for (unsigned b = 0x81; b <= 0xFC; ++b) {
        if ((b <= 0x9F || b >= 0xE0) && map[b] != b) {
            return false;
        }
    }
    return true;
}
static_assert(leads_are_no_sources(forward_map) && leads_are_no_sources(reverse_map));
