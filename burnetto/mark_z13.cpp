// The run marker on the z13 path, compiled for the z13 vector facility alone
// (CMakeLists.txt): each group of 8 bytes put in front of 8 markers by one
// permute of two vectors.
#include <cstddef>
#include <cstdint>

#include "insert_patterns.h"
#include "mark_block.h"
#include "mark_windows.h"
#include "vector_z13.h"

namespace {

struct Z13Insert {
    using V = Z13Ops::V;
    // A group of 8 bytes of `v` (the first half, or the second) in front of
    // 8 markers, through the pattern of its markers: the bytes out. The
    // permute takes an index modulo 32; the lanes past the bytes out are
    // written over.
    static V group_with_markers(V v, V markers, unsigned half, std::size_t bits) {
        const V p = Z13Ops::load(OVER_TWO_SOURCES.of[bits]);
        return __builtin_shuffle(v, markers, half == 0 ? p : p + 8);
    }
    static std::size_t bytes(unsigned char* out, const unsigned char* window, unsigned width, std::uint64_t boundaries,
                             unsigned char marker) {
        const V markers = Z13Ops::set1(marker);
        unsigned char* dst = out;
        for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
            const std::size_t bits = boundaries & 0xFF;
            Z13Ops::store(dst, group_with_markers(Z13Ops::load(window + g), markers, 0, bits));
            dst += OVER_TWO_LENGTHS.of[bits];
        }
        // A last group shorter than 8 bytes has no markers behind its end.
        return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
    }
    // Inlined into both widths of the window loop.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<Z13Ops>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, V markers) {
        unsigned char* dst = out;
        for (unsigned q = 0; q < WindowOps<Z13Ops>::VECTORS; ++q) {
            for (unsigned h = 0; h < 2; ++h) {
                const std::size_t bits = (boundaries >> (8 * (2 * q + h))) & 0xFF;
                Z13Ops::store(dst, group_with_markers(w.v[q], markers, h, bits));
                dst += OVER_TWO_LENGTHS.of[bits];
            }
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WindowOps<Z13Ops>::WINDOW - width);
    }
};

}  // namespace

void mark_all_z13(Marker& m) {
    mark_all<MarkWindows<Z13Ops, Z13Insert>>(m);
}
