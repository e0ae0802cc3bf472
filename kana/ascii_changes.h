// What a byte map changes of the ASCII bytes from 0x20 on, as the
// converter's kernels apply it. The bytes below 0x20 that a window holds
// are CRs and line feeds, which no line converts, and the upper half goes
// through the map a byte at a time (its single bytes are few in Shift-JIS
// text: most bytes there are those of pairs).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "byte_map.h"
#include "tables.h"

// The tables of 16 offsets, for 16 bytes in a row each, that a kernel with
// a byte shuffle holds.
constexpr unsigned ASCII_TABLES = 2;

struct AsciiChanges {
    // Every ASCII byte the map changes lies from `first` to `last`; none
    // where first > last.
    std::uint8_t first;
    std::uint8_t last;
    // Where they fit into ASCII_TABLES tables of 16 bytes in a row from
    // `first`, how many (1 or 2), and each byte's offset to its replacement
    // in its table (0 for the bytes from 0x80 on); 0 where they do not fit.
    unsigned tables;
    std::array<std::array<std::uint8_t, 16>, ASCII_TABLES> offsets;
};

constexpr AsciiChanges ascii_changes(const ByteMap& map) {
    AsciiChanges c{0x7F, 0x20, 0, {}};
    for (unsigned b = 0x20; b < 0x80; ++b) {
        if (map[b] != b) {
            c.first = b < c.first ? static_cast<std::uint8_t>(b) : c.first;
            c.last = static_cast<std::uint8_t>(b);
        }
    }
    const unsigned first = c.first;
    const unsigned last = c.last;
    if (first > last || last - first >= 16 * ASCII_TABLES) {
        return c;
    }
    c.tables = (last - first) / 16 + 1;
    for (unsigned s = 0; s < c.tables; ++s) {
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned b = first + 16 * s + i;
            c.offsets[s][i] = b < 0x80 ? static_cast<std::uint8_t>(map[b] - b) : 0;
        }
    }
    return c;
}

// The map with its ASCII half the identity: what is left of it where the
// shuffles took the ASCII half.
constexpr ByteMap upper_half_of(const ByteMap& map) {
    ByteMap upper = map;
    for (unsigned b = 0; b < 0x80; ++b) {
        upper[b] = static_cast<std::uint8_t>(b);
    }
    return upper;
}

// The index of a byte into table s as the kernels make it: its distance
// from the table's first byte, plus 0x70 with saturation, so that a byte of
// the table indexes its entry (0x70 to 0x7F, whose low four bits the shuffle takes)
// and every other byte has the high bit set, for which the shuffle gives 0.
constexpr std::uint8_t TABLE_INDEX_FROM = 0x70;

// The offset the shuffles give byte b, as the kernels add it up.
constexpr std::uint8_t offset_by_shuffles(const AsciiChanges& c, unsigned b) {
    unsigned sum = 0;
    for (unsigned s = 0; s < c.tables; ++s) {
        const unsigned start = c.first + 16 * s;
        const unsigned distance = (b - start) & 0xFF;
        const unsigned index = distance + TABLE_INDEX_FROM > 0xFF ? 0xFF : distance + TABLE_INDEX_FROM;
        sum += (index & 0x80) != 0 ? 0U : unsigned{c.offsets[s][index & 0x0F]};
    }
    return static_cast<std::uint8_t>(sum);
}

// The shuffles give the map for every byte of the ASCII range from 0x20,
// and leave every other byte.
constexpr bool shuffles_give_the_map(const ByteMap& map) {
    const AsciiChanges c = ascii_changes(map);
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned expected = b >= 0x20 && b < 0x80 ? map[b] : b;
        if (static_cast<std::uint8_t>(b + offset_by_shuffles(c, b)) != expected) {
            return false;
        }
    }
    return true;
}

static_assert(ascii_changes(forward_map).tables == ASCII_TABLES && shuffles_give_the_map(forward_map),
              "the forward table's ASCII bytes go by two shuffles");
static_assert(ascii_changes(reverse_map).first > ascii_changes(reverse_map).last,
              "the reverse table changes no ASCII byte");
