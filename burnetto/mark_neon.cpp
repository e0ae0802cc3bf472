// The run marker on the neon path (CMakeLists.txt): each group of 8 bytes
// put in front of 8 markers through one table lookup over two registers.
#include <cstddef>
#include <cstdint>

#include "insert_patterns.h"
#include "mark_block.h"
#include "mark_windows.h"
#include "vector_neon.h"

namespace {

struct NeonInsert {
    static std::size_t bytes(unsigned char* out, const unsigned char* window, unsigned width, std::uint64_t boundaries,
                             unsigned char marker) {
        const uint8x16_t markers = vdupq_n_u8(marker);
        unsigned char* dst = out;
        for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
            const std::size_t bits = boundaries & 0xFF;
            vst1q_u8(dst, vqtbl2q_u8(uint8x16x2_t{{vld1q_u8(window + g), markers}}, vld1q_u8(OVER_TWO_SOURCES.of[0][bits])));
            dst += OVER_TWO_LENGTHS.of[bits];
        }
        // A last group shorter than 8 bytes has no markers behind its end.
        return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
    }
    // Inlined into both widths of the window loop.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<NeonOps>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, uint8x16_t markers) {
        unsigned char* dst = out;
        for (unsigned q = 0; q < WindowOps<NeonOps>::VECTORS; ++q) {
            const uint8x16x2_t source{{w.v[q], markers}};
            for (unsigned h = 0; h < 2; ++h) {
                const std::size_t bits = (boundaries >> (8 * (2 * q + h))) & 0xFF;
                vst1q_u8(dst, vqtbl2q_u8(source, vld1q_u8(OVER_TWO_SOURCES.of[h][bits])));
                dst += OVER_TWO_LENGTHS.of[bits];
            }
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WindowOps<NeonOps>::WINDOW - width);
    }
};

}  // namespace

void mark_all_neon(Marker& m) {
    mark_all<MarkWindows<NeonOps, NeonInsert>>(m);
}
