// Shift-JIS lead bytes, and the pairs they begin in a window of up to 64
// bytes as bit masks.
#pragma once

#include <bit>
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

// With bit 5 flipped the two ranges are one, which a kernel tests with a
// single range compare.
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

// The pairs of a window of up to 64 bytes. `lead_range` marks the bytes of
// the lead ranges; `trail_first` says that byte 0 is the second byte of a
// pair begun in front of the window. A lead byte takes the byte after it,
// whatever it is, so in a run of lead-range bytes every other one leads.
struct PairBits {
    std::uint64_t leads;   // bytes that begin a pair
    std::uint64_t trails;  // second bytes within the window
};

// Whether the byte after the first `width` bytes is a second byte.
constexpr bool trail_after(const PairBits& pairs, unsigned width) {
    return width == 0 ? (pairs.trails & 1) != 0 : ((pairs.leads >> (width - 1)) & 1) != 0;
}

constexpr PairBits resolve_pairs(std::uint64_t lead_range, bool trail_first) {
    const std::uint64_t first = trail_first ? 1 : 0;
    const std::uint64_t leading = lead_range & ~first;
    // The borrow of the subtraction runs through each run of lead-range
    // bytes from its start, so that against the odd bits every position of
    // the run, and the byte behind it, is told by the parity of its distance
    // from the run's start: the leads, and the bytes after them.
    const std::uint64_t code = (((leading << 1) | ODD_BITS) - leading) ^ ODD_BITS;
    return {code & lead_range, code ^ (lead_range | first)};
}

static_assert(resolve_pairs(0b0, false).trails == 0);
static_assert(resolve_pairs(0b1, false).trails == 0b10);
static_assert(resolve_pairs(0b111, false).leads == 0b101 && resolve_pairs(0b111, false).trails == 0b1010);
static_assert(resolve_pairs(0b110, false).leads == 0b010);
static_assert(resolve_pairs(0b11, true).leads == 0b10 && resolve_pairs(0b11, true).trails == 0b101);

constexpr std::uint64_t low_bits(unsigned width) {
    return width >= 64 ? ~0ULL : (1ULL << width) - 1;
}

// The number of set bits, by halves: inline where a processor has no
// instruction for it (SSE2 and SSSE3 need not have POPCNT), where the
// standard library's count would be a call into the compiler's runtime
// library, loaded at every start. g++ and clang make it POPCNT where the
// target has it.
constexpr unsigned count_bits(std::uint64_t mask) {
    mask -= (mask >> 1) & 0x5555555555555555ULL;
    mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((mask * 0x0101010101010101ULL) >> 56);
}
static_assert(count_bits(0) == 0 && count_bits(~0ULL) == 64 && count_bits(0x8000000000000001ULL) == 2);

inline unsigned lowest_bit(std::uint64_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask));
}
