// Shift-JIS lead bytes.
#pragma once

#include <cstdint>

// True for a byte that begins a double-byte character; the byte after it,
// whatever its value, is that character's second byte.
constexpr bool is_sjis_lead(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

static_assert(!is_sjis_lead(0x80) && is_sjis_lead(0x81));
static_assert(is_sjis_lead(0x9F) && !is_sjis_lead(0xA0));
static_assert(!is_sjis_lead(0xDF) && is_sjis_lead(0xE0));
static_assert(is_sjis_lead(0xFC) && !is_sjis_lead(0xFD));
static_assert(!is_sjis_lead(0x00) && !is_sjis_lead(0x7F) && !is_sjis_lead(0xFF));
