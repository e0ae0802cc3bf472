// The markers put in front of groups of 8 bytes by the permute of two
// vectors, for the z13 and z14 files (mark_z13.cpp, mark_z14.cpp). Each of
// them compiles it for its own target: it is internal to each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "insert_patterns.h"
#include "window_ops.h"

namespace {

template <typename Ops>
struct PermuteInsert {
    using V = typename Ops::V;
    // A group of 8 bytes of `v` (the first half, or the second) in front of
    // 8 markers, through the pattern of its markers: the bytes out. The
    // permute takes an index modulo 32; the lanes past the bytes out are
    // written over.
    static V group_with_markers(V v, V markers, unsigned half, std::size_t bits) {
        return __builtin_shuffle(v, markers, Ops::load(OVER_TWO_SOURCES.of[half][bits]));
    }
    static std::size_t bytes(unsigned char* out, const unsigned char* window, unsigned width, std::uint64_t boundaries,
                             unsigned char marker) {
        const V markers = Ops::set1(marker);
        unsigned char* dst = out;
        for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
            const std::size_t bits = boundaries & 0xFF;
            Ops::store(dst, group_with_markers(Ops::load(window + g), markers, 0, bits));
            dst += OVER_TWO_LENGTHS.of[bits];
        }
        // A last group shorter than 8 bytes has no markers behind its end.
        return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
    }
    // Inlined into both widths of the window loop.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<Ops>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, V markers) {
        unsigned char* dst = out;
        for (unsigned q = 0; q < WindowOps<Ops>::VECTORS; ++q) {
            for (unsigned h = 0; h < 2; ++h) {
                const std::size_t bits = (boundaries >> (8 * (2 * q + h))) & 0xFF;
                Ops::store(dst, group_with_markers(w.v[q], markers, h, bits));
                dst += OVER_TWO_LENGTHS.of[bits];
            }
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WindowOps<Ops>::WINDOW - width);
    }
};

}  // namespace
