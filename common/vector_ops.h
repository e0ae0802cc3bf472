// The vector operations of the block filters' kernels, one interface
// over every target: SSE2 (16 bytes), SSE2 with SSSE3's byte shuffle, AVX2
// (32 bytes), arm64's NEON (16 bytes) and the vector facility of s390x, of
// z13 and of z14 on (16 bytes), each in a header of its own (vector_<target>.h) that
// holds the target's vector type `V` and its operations, static members of
// one struct. Each operation means the same on every target: `load`,
// `store`, `set1`, `zero`; `equal` and `greater` (signed) give byte masks,
// each byte all ones or none; `min_unsigned`, `add`, `sub`, `add_saturated`
// (unsigned); `both`, `either`, `exclusive` and `but_not(m, b)` (the bits
// of b where m has none); `mask` takes the high bit of each byte, byte i at
// bit i, or on the targets of four vectors to a window `mask_of_four` that
// of a whole window; `any` tells whether a byte mask has a byte set, which each target
// tests its own cheapest way; `first_set` is the place of the first set
// byte of a byte mask that has one; `at_most` gives the byte mask of the
// bytes of `a` no greater than those of `b`, unsigned. Where HAS_SHUFFLE,
// `shuffle` gives entry index % 16 of a 16-entry table, 0 for an index with
// its high bit set; where HAS_WIDE_LOOKUP, `lookup32` and `lookup64` look
// up 32 or 64 bytes at once; where a target has them, `any_at_least(v, b)`
// tells whether any byte of v is b or greater (unsigned, b a power of two),
// `within(v, bounds, range_tests())` gives the byte mask of the bytes
// within ranges,
// `mask_of_four_masks` is mask_of_four for byte masks alone, and
// `load_four` and `store_four` load and store a window of four vectors laid
// out the target's own way (its masks keep bit i for byte i). window_ops.h
// builds the kernels' window loop on them.
//
// A target's code is compiled for its instruction set by the options of
// the files that include its header (see sjis_target_code in
// CMakeLists.txt): those files build the kernels for that target alone,
// and the processor is asked before any of it runs. Each target's struct
// is internal to the file that includes it (an unnamed namespace), and so
// is every kernel made of it: no code built for one instruction set is
// shared with a file built for another, as the linker would share an
// inline function's one copy, and the compiler inlines a kernel's parts as
// it does a file's own functions (with the kernels' parts shared, g++ left
// the SSE paths' window test out of line: tavagar 2.77 -> 3.73
// instructions per byte on SSSE3).
#pragma once

#include <cstdint>

// On the lambdas of the window loop's masks route, where the compiler
// would leave them out of line: the kernel's state, which the loop's
// lambdas take by reference, then stays in registers instead of memory.
// Measured in instructions per byte: clang 14 on AVX2, wimbrel 2.67 ->
// 2.34, tavagar 2.08 -> 1.83; g++ 12 on s390x (z13, under qemu), wimbrel
// 7.04 -> 5.75, tavagar 4.52 -> 3.57. g++ 12 elsewhere gains under 5 % or
// loses (AVX2 wimbrel +2.5 %, SSE2 +7 %), so it goes to these two alone.
#if defined(__clang__) || defined(__s390x__)
#define SJIS_INLINE_MASKS_ROUTE __attribute__((always_inline))
#else
#define SJIS_INLINE_MASKS_ROUTE
#endif

namespace {

// The operations on a window's bits, which every target's struct takes
// from here (SSE2 counts bits its own way): the index of the lowest set bit
// of a mask that has one, as a 64-bit index; the same, or `none` for a mask
// without one, without a branch; the mask without its lowest set bit, at
// `lowest` (a loop over the bits of a mask takes the one at `lowest` away
// in each turn); the number of set bits. For a loop whose order does not
// matter, the index of the set bit the target finds at least cost (here
// the lowest), the same or `none`, and the mask without that bit, at
// `some`.
struct BitOps {
    static constexpr bool HAS_POPCOUNT = true;  // bit_count by the processor's own count
    static std::uint64_t lowest_bit(std::uint64_t mask) { return static_cast<std::uint64_t>(__builtin_ctzll(mask)); }
    static std::uint64_t without_lowest(std::uint64_t mask, std::uint64_t) { return mask & (mask - 1); }
    static std::uint64_t lowest_bit_or(std::uint64_t mask, std::uint64_t none) {
        return mask != 0 ? lowest_bit(mask) : none;
    }
    static std::uint64_t some_bit(std::uint64_t mask) { return lowest_bit(mask); }
    static std::uint64_t some_bit_or(std::uint64_t mask, std::uint64_t none) { return lowest_bit_or(mask, none); }
    static std::uint64_t without_some(std::uint64_t mask, std::uint64_t) { return mask & (mask - 1); }
    static unsigned bit_count(std::uint64_t mask) { return static_cast<unsigned>(__builtin_popcountll(mask)); }
};

}  // namespace
