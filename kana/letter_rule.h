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

// The rule as the paths without a byte shuffle (SSE2) make it, with
// compares: the lower-case letters in three runs, each moved by the offset
// of its first letter, and the two brackets by their own. Every constant is
// read off forward_map.
constexpr unsigned LETTERS_FIRST = 'a', LETTERS_LAST = 'z';
constexpr unsigned SECOND_RUN = 'j', THIRD_RUN = 's';
constexpr std::uint8_t letter_offset_of(unsigned b) {
    return static_cast<std::uint8_t>(forward_map[b] - b);
}
constexpr std::uint8_t FIRST_RUN_OFFSET = letter_offset_of(LETTERS_FIRST);
constexpr std::uint8_t SECOND_RUN_STEP = static_cast<std::uint8_t>(letter_offset_of(SECOND_RUN) - FIRST_RUN_OFFSET);
constexpr std::uint8_t THIRD_RUN_STEP =
    static_cast<std::uint8_t>(letter_offset_of(THIRD_RUN) - letter_offset_of(SECOND_RUN));
constexpr unsigned LEFT_BRACKET = '[', RIGHT_BRACKET = ']';
constexpr std::uint8_t LEFT_BRACKET_OFFSET = letter_offset_of(LEFT_BRACKET);
constexpr std::uint8_t RIGHT_BRACKET_OFFSET = letter_offset_of(RIGHT_BRACKET);

// The compares, as the kernels make them, over one byte.
constexpr std::uint8_t letter_rule_by_compares(unsigned b) {
    const bool lower = b >= LETTERS_FIRST && b <= LETTERS_LAST;
    const unsigned steps = (b >= SECOND_RUN ? SECOND_RUN_STEP : 0u) + (b >= THIRD_RUN ? THIRD_RUN_STEP : 0u);
    const unsigned offset = (lower ? FIRST_RUN_OFFSET + steps : 0u) + (b == LEFT_BRACKET ? LEFT_BRACKET_OFFSET : 0u) +
                            (b == RIGHT_BRACKET ? RIGHT_BRACKET_OFFSET : 0u);
    return static_cast<std::uint8_t>(b + offset);
}

constexpr bool compares_are_the_rule() {
    for (unsigned b = 0; b < 0x80; ++b) {
        if (letter_rule_by_compares(b) != letter_rule(b)) {
            return false;
        }
    }
    return true;
}
static_assert(compares_are_the_rule(), "the compares must give the letter rule for every ASCII byte");

// The offsets as the kernels' two 16-entry byte shuffles hold them. For the
// index k of a byte in the span, one shuffle takes entry k % 16 of
// LETTER_SHUFFLE_HIGH for every k < 32, the other entry k of
// LETTER_SHUFFLE_LOW for k < 16 only, and the two are added: so the high
// table holds the offsets of the span's second half, the low one what the
// first half's offsets differ from them by.
constexpr std::array<std::uint8_t, 16> LETTER_SHUFFLE_HIGH = [] {
    std::array<std::uint8_t, 16> table{};
    for (unsigned k = 0; k < 16; ++k) {
        table[k] = LETTER_OFFSETS[16 + k];
    }
    return table;
}();

constexpr std::array<std::uint8_t, 16> LETTER_SHUFFLE_LOW = [] {
    std::array<std::uint8_t, 16> table{};
    for (unsigned k = 0; k < 16; ++k) {
        table[k] = static_cast<std::uint8_t>(LETTER_OFFSETS[k] - LETTER_OFFSETS[16 + k]);
    }
    return table;
}();

// What a byte's index into each table is moved by, with unsigned saturation,
// so that the indexes a table holds come to 0x70 to 0x7F and all others to
// 0x80 and up, which a shuffle reads as 0.
constexpr unsigned LETTER_INTO_LOW = 0x70;
constexpr unsigned LETTER_INTO_HIGH = 0x60;

// The two shuffles, as the kernels make them, over one byte.
constexpr std::uint8_t letter_rule_by_shuffles(unsigned b) {
    const unsigned k = (b - LETTER_SPAN_BASE) & 0xFF;
    auto shuffle = [](const std::array<std::uint8_t, 16>& table, unsigned index) {
        const unsigned saturated = index > 0xFF ? 0xFF : index;
        return saturated >= 0x80 ? 0u : table[saturated & 0x0F];
    };
    return static_cast<std::uint8_t>(b + shuffle(LETTER_SHUFFLE_LOW, k + LETTER_INTO_LOW) +
                                     shuffle(LETTER_SHUFFLE_HIGH, k + LETTER_INTO_HIGH));
}

// Whether `form` of the rule gives it for every byte (the upper half left
// as it is).
template <typename Form>
constexpr bool gives_the_rule(Form form) {
    for (unsigned b = 0; b < 0x100; ++b) {
        if (form(b) != (b < 0x80 ? letter_rule(b) : b)) {
            return false;
        }
    }
    return true;
}
static_assert(gives_the_rule(letter_rule_by_shuffles), "the two shuffles must give the letter rule for every byte");

// The rule as the paths that look up 32 bytes at once make it: the offsets
// of the span as the table, the byte's place in the span as the index (the
// bytes in front of the span wrap round to 0xA5 and up), 0 for an index
// past the table.
static_assert(LETTER_SPAN == 32, "the table is two vectors of 16 bytes");
constexpr std::uint8_t letter_rule_by_lookup32(unsigned b) {
    const unsigned k = (b - LETTER_SPAN_BASE) & 0xFF;
    return static_cast<std::uint8_t>(b + (k < 32 ? LETTER_OFFSETS[k] : 0));
}

static_assert(gives_the_rule(letter_rule_by_lookup32), "the lookup in 32 bytes must give the letter rule for every byte");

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
