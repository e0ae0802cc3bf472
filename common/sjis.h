// Shift-JIS lead bytes, and the pairs they begin in a window of up to 64
// bytes as bit masks.
#pragma once

#include <cstdint>

// The two lead ranges.
constexpr unsigned LEAD_FIRST_LOW = 0x81, LEAD_FIRST_HIGH = 0x9F;
constexpr unsigned LEAD_SECOND_LOW = 0xE0, LEAD_SECOND_HIGH = 0xFC;

// True for a byte that begins a double-byte character; the byte after it,
// whatever its value, is that character's second byte.
constexpr bool is_sjis_lead(std::uint8_t b) {
    return (b >= LEAD_FIRST_LOW && b <= LEAD_FIRST_HIGH) || (b >= LEAD_SECOND_LOW && b <= LEAD_SECOND_HIGH);
}

static_assert(!is_sjis_lead(0x80) && is_sjis_lead(0x81));
static_assert(is_sjis_lead(0x9F) && !is_sjis_lead(0xA0));
static_assert(!is_sjis_lead(0xDF) && is_sjis_lead(0xE0));
static_assert(is_sjis_lead(0xFC) && !is_sjis_lead(0xFD));
static_assert(!is_sjis_lead(0x00) && !is_sjis_lead(0x7F) && !is_sjis_lead(0xFF));

// With bit 5 flipped the two ranges are one, which a vector kernel tests
// with a single compare.
constexpr unsigned LEAD_FLIP = 0x20;
constexpr unsigned FLIPPED_LEAD_LOW = LEAD_FIRST_LOW ^ LEAD_FLIP;
constexpr unsigned FLIPPED_LEAD_HIGH = LEAD_SECOND_HIGH ^ LEAD_FLIP;
constexpr bool flipped_lead_range_is_exact() {
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned f = b ^ LEAD_FLIP;
        if ((f >= FLIPPED_LEAD_LOW && f <= FLIPPED_LEAD_HIGH) != is_sjis_lead(static_cast<std::uint8_t>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(flipped_lead_range_is_exact());

constexpr std::uint64_t EVEN_BITS = 0x5555555555555555ULL;
constexpr std::uint64_t ODD_BITS = 0xAAAAAAAAAAAAAAAAULL;

// The pair masks, the window masks and the bit scan, as functions; in a
// file of their own, which the z13 and NEON paths include again in their
// namespaces.
#include "sjis_pairs.inc"
