// A table's single bytes of the upper half as the vector kernels apply them:
// where a table changes no upper byte outside the 64 katakana codes from
// KATAKANA_SPAN_BASE (0xA0 to 0xDF), each byte there moves by the offset of
// its entry, and the offsets come from one lookup in 64 bytes, or from four
// 16-entry tables, one byte shuffle each, added. Both of this system's tables are such tables; the
// rule is checked against them for every byte.
#pragma once

#include <array>
#include <cstdint>

#include "tables.h"

constexpr unsigned KATAKANA_SPAN_BASE = 0xA0;
constexpr unsigned KATAKANA_SPAN = 64;
constexpr unsigned KATAKANA_TABLES = KATAKANA_SPAN / 16;

// Whether `map` changes no byte of the upper half outside the span: the lead
// bytes, 0x80 and 0xFD to 0xFF keep their value.
constexpr bool upper_changes_in_span(const ByteMap& map) {
    for (unsigned b = 0x80; b < 0x100; ++b) {
        if ((b < KATAKANA_SPAN_BASE || b >= KATAKANA_SPAN_BASE + KATAKANA_SPAN) && map[b] != b) {
            return false;
        }
    }
    return true;
}

// The span's offsets as they are, for the paths that look up 64 bytes at
// once (lookup64): the byte's place in the span as the index (the bytes in
// front of it wrap round to 0x60 and up), 0 for an index past the table.
using KatakanaSpan = std::array<std::uint8_t, KATAKANA_SPAN>;

constexpr KatakanaSpan katakana_span(const ByteMap& map) {
    KatakanaSpan offsets{};
    for (unsigned k = 0; k < KATAKANA_SPAN; ++k) {
        offsets[k] = static_cast<std::uint8_t>(map[KATAKANA_SPAN_BASE + k] - (KATAKANA_SPAN_BASE + k));
    }
    return offsets;
}

// The four shuffles. For the index k of a byte in the span, shuffle j takes
// entry k % 16 of its table for every k < 16 (j + 1), and the four are added:
// so table 3 holds the offsets of the span's last 16 bytes, and each table
// below it what its 16 bytes' offsets differ from those of the next 16 by.
using KatakanaShuffles = std::array<std::array<std::uint8_t, 16>, KATAKANA_TABLES>;
static_assert(sizeof(KatakanaShuffles) == 16 * KATAKANA_TABLES, "the tables stand behind each other");

constexpr KatakanaShuffles katakana_shuffles(const ByteMap& map) {
    const KatakanaSpan offset = katakana_span(map);
    KatakanaShuffles tables{};
    for (unsigned j = 0; j < KATAKANA_TABLES; ++j) {
        for (unsigned m = 0; m < 16; ++m) {
            const unsigned k = 16 * j + m;
            tables[j][m] = j + 1 == KATAKANA_TABLES ? offset[k] : static_cast<std::uint8_t>(offset[k] - offset[k + 16]);
        }
    }
    return tables;
}

// What a byte's index into the span (its value less the base, modulo 256) is
// moved by, with unsigned saturation, for table 3; each table below adds
// KATAKANA_INTO_STEP more. So a table's own indexes come to 0x70 to 0x7F,
// the indexes of the bytes that follow them in the span to 0x40 to 0x6F, and
// all others (the bytes outside the span among them) to 0x80 and up, which a
// shuffle reads as 0.
constexpr unsigned KATAKANA_INTO_LAST = 0x40;
constexpr unsigned KATAKANA_INTO_STEP = 0x10;

// The four shuffles, as the kernels make them, over one byte.
constexpr std::uint8_t katakana_rule_by_shuffles(const KatakanaShuffles& tables, unsigned b) {
    const unsigned k = (b - KATAKANA_SPAN_BASE) & 0xFF;
    unsigned index = k + KATAKANA_INTO_LAST;
    unsigned sum = b;
    for (unsigned j = KATAKANA_TABLES; j-- > 0; index += KATAKANA_INTO_STEP) {
        const unsigned saturated = index > 0xFF ? 0xFF : index;
        sum += saturated >= 0x80 ? 0u : tables[j][saturated & 0x0F];
    }
    return static_cast<std::uint8_t>(sum);
}

// The lookup in 64 bytes, over one byte.
constexpr std::uint8_t katakana_rule_by_lookup64(const KatakanaSpan& offsets, unsigned b) {
    const unsigned k = (b - KATAKANA_SPAN_BASE) & 0xFF;
    return static_cast<std::uint8_t>(b + (k < KATAKANA_SPAN ? offsets[k] : 0));
}

// Whether `form` gives, for every byte of the upper half, the table's entry,
// and leaves every other byte as it is.
template <typename Form>
constexpr bool gives_the_upper_half(const ByteMap& map, Form form) {
    for (unsigned b = 0; b < 0x100; ++b) {
        if (form(b) != (b < 0x80 ? b : map[b])) {
            return false;
        }
    }
    return true;
}

constexpr bool both_forms_give_the_upper_half(const ByteMap& map) {
    const KatakanaShuffles tables = katakana_shuffles(map);
    const KatakanaSpan offsets = katakana_span(map);
    return gives_the_upper_half(map, [&](unsigned b) { return katakana_rule_by_shuffles(tables, b); }) &&
           gives_the_upper_half(map, [&](unsigned b) { return katakana_rule_by_lookup64(offsets, b); });
}

// Both forms, made once for a table.
struct KatakanaTables {
    KatakanaSpan span;
    KatakanaShuffles shuffles;
};

constexpr KatakanaTables katakana_tables(const ByteMap& map) {
    return {katakana_span(map), katakana_shuffles(map)};
}

static_assert(upper_changes_in_span(forward_map) && upper_changes_in_span(reverse_map));
static_assert(both_forms_give_the_upper_half(forward_map) && both_forms_give_the_upper_half(reverse_map),
              "the four shuffles and the lookup in 64 bytes must give each table's upper half for every byte");
