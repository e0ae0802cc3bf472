// The run marker on the avx2 path, compiled for AVX2 alone (CMakeLists.txt):
// two groups of 8 bytes put in front of their markers by each shuffle.
#include <cstddef>
#include <cstdint>

#include "insert_patterns.h"
#include "mark_block.h"
#include "mark_windows.h"
#include "shuffle_markers.h"
#include "vector_avx2.h"

namespace {

struct Avx2Insert : ShuffleBytes {
    // Two groups of 8 bytes in each shuffle: one in each 128-bit lane, the
    // lanes stored in the groups' order. The patterns' places in the table
    // are worked out at once in a vector, in 32-bit lanes, which come out
    // in fewer instructions than 16-bit ones. Inlined into both widths of
    // the window loop.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<Avx2Ops>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, __m256i markers) {
        const __m256i places =
            _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_set_epi64x(0, static_cast<long long>(boundaries))), 5);
        const __m128i first = _mm256_castsi256_si128(places);
        const __m128i second = _mm256_extracti128_si256(places, 1);
        const unsigned place[8] = {static_cast<unsigned>(_mm_cvtsi128_si32(first)),
                                   static_cast<unsigned>(_mm_extract_epi32(first, 1)),
                                   static_cast<unsigned>(_mm_extract_epi32(first, 2)),
                                   static_cast<unsigned>(_mm_extract_epi32(first, 3)),
                                   static_cast<unsigned>(_mm_cvtsi128_si32(second)),
                                   static_cast<unsigned>(_mm_extract_epi32(second, 1)),
                                   static_cast<unsigned>(_mm_extract_epi32(second, 2)),
                                   static_cast<unsigned>(_mm_extract_epi32(second, 3))};
        const auto* table = reinterpret_cast<const unsigned char*>(INSERT_PATTERNS.data());
        auto pattern = [&](unsigned group) { return reinterpret_cast<const InsertPattern*>(table + place[group]); };
        auto source = [&](unsigned group) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(pattern(group)->source));
        };
        unsigned char* dst = out;
        for (unsigned q = 0; q < WindowOps<Avx2Ops>::VECTORS; ++q) {
            // Groups 0 and 2 of the 32 bytes in one, 1 and 3 in the other,
            // each group's 8 bytes in front of 8 markers.
            const unsigned g = 4 * q;
            const __m256i even_out = _mm256_shuffle_epi8(
                _mm256_unpacklo_epi64(w.v[q], markers),
                _mm256_inserti128_si256(_mm256_castsi128_si256(source(g)), source(g + 2), 1));
            const __m256i odd_out = _mm256_shuffle_epi8(
                _mm256_unpackhi_epi64(w.v[q], markers),
                _mm256_inserti128_si256(_mm256_castsi128_si256(source(g + 1)), source(g + 3), 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(even_out));
            dst += pattern(g)->length;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(odd_out));
            dst += pattern(g + 1)->length;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_extracti128_si256(even_out, 1));
            dst += pattern(g + 2)->length;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_extracti128_si256(odd_out, 1));
            dst += pattern(g + 3)->length;
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WindowOps<Avx2Ops>::WINDOW - width);
    }
};

}  // namespace

void mark_all_avx2(Marker& m) {
    mark_all<MarkWindows<Avx2Ops, Avx2Insert>>(m);
}
