// The run marker on the ssse3 path, compiled for SSSE3 alone (CMakeLists.txt):
// each group of 8 bytes put in front of 8 markers by a byte shuffle.
#include <cstddef>
#include <cstdint>

#include "insert_patterns.h"
#include "mark_block.h"
#include "mark_windows.h"
#include "shuffle_markers.h"
#include "vector_ssse3.h"

namespace {

// The patterns of a window's eight groups, their places in the table
// worked out at once in a vector: each byte of the boundaries times the size
// of a pattern, in a 16-bit lane of its own.
struct GroupPatterns {
    const InsertPattern* of[8];
};

GroupPatterns group_patterns(std::uint64_t boundaries) {
    const __m128i places = _mm_slli_epi16(
        _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(boundaries)), _mm_setzero_si128()), 5);
    const auto* table = reinterpret_cast<const unsigned char*>(INSERT_PATTERNS.data());
    auto at = [&](int place) { return reinterpret_cast<const InsertPattern*>(table + place); };
    return {{at(_mm_extract_epi16(places, 0)), at(_mm_extract_epi16(places, 1)), at(_mm_extract_epi16(places, 2)),
             at(_mm_extract_epi16(places, 3)), at(_mm_extract_epi16(places, 4)), at(_mm_extract_epi16(places, 5)),
             at(_mm_extract_epi16(places, 6)), at(_mm_extract_epi16(places, 7))}};
}

struct Ssse3Insert : ShuffleBytes {
    // Each group of 8 bytes put in front of 8 markers straight from the
    // window's registers. Inlined into both widths of the window loop.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<Ssse3Ops>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, __m128i markers) {
        const GroupPatterns patterns = group_patterns(boundaries);
        unsigned char* dst = out;
        for (unsigned q = 0; q < WindowOps<Ssse3Ops>::VECTORS; ++q) {
            const __m128i groups[2] = {_mm_unpacklo_epi64(w.v[q], markers), _mm_unpackhi_epi64(w.v[q], markers)};
            for (unsigned h = 0; h < 2; ++h) {
                const InsertPattern& p = *patterns.of[2 * q + h];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_shuffle_epi8(groups[h], _mm_load_si128(reinterpret_cast<const __m128i*>(p.source))));
                dst += p.length;
            }
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WindowOps<Ssse3Ops>::WINDOW - width);
    }
};

}  // namespace

void mark_all_ssse3(Marker& m) {
    mark_all<MarkWindows<Ssse3Ops, Ssse3Insert>>(m);
}
