// The run marker over whole input buffers; its output is byte for byte that
// of mark_runs.
#include "run_marker.h"

#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "block_driver.h"
#include "block_path.h"
#include "dos_lines.h"
#include "word_ops.h"
#include "simd_ops.h"
#include "sjis.h"
#include "text_stream.h"

namespace {

struct Marker {
    unsigned char marker;
    bool in_run;
    bool trail;  // the next byte is the second byte of a pair
    bool lf_text;  // the last windows taken ended their lines in bare line feeds alone
};

// Marks p[k, n) up to the next byte below 0x20 into out; where it stopped
// (or n), and the bytes written.
Segment mark_segment_portable(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
    std::size_t o = 0;
    for (; k < n && p[k] >= 0x20; ++k) {
        const unsigned char b = p[k];
        if (m.trail) {
            m.trail = false;
        } else if (is_sjis_lead(b)) {
            if (!m.in_run) {
                out[o++] = m.marker;
                m.in_run = true;
            }
            m.trail = true;
        } else if (m.in_run) {
            out[o++] = m.marker;
            m.in_run = false;
        }
        out[o++] = b;
    }
    return {k, o};
}

// Whether `bits` has 16 set bits in a row.
constexpr bool has_run_of_16(std::uint64_t bits) {
    bits &= bits >> 1;
    bits &= bits >> 2;
    bits &= bits >> 4;
    return (bits & (bits >> 8)) != 0;
}
static_assert(has_run_of_16(0xFFFFULL << 48) && !has_run_of_16(0x7FFF7FFF7FFF7FFFULL));

// Writes the first `width` bytes of `window` with a marker in front of each
// byte whose bit is set in `boundaries` and a CR in front of each in `lfs`
// (behind the marker where both are set); the number of bytes written. Each
// stretch between two places where a byte goes in is copied 16 bytes at a
// time: up to 16 bytes past the window are read, and past the bytes
// written overwritten.
inline std::size_t insert_markers_and_crs(unsigned char* out, const unsigned char* window, unsigned width,
                                          std::uint64_t boundaries, std::uint64_t lfs, unsigned char marker) {
    const std::uint64_t places = boundaries | lfs;
    if (!has_run_of_16(~places & low_bits(width))) {
        // No stretch longer than 16 bytes (19 windows in 20 of Shift-JIS
        // text): each in one copy, the one behind a place put behind what
        // goes in there, over the end of the one in front. `b` is the output
        // place of the window's first byte, moved up by the bytes put in so
        // far. The markers up to each line feed (its own too), then its CR.
        unsigned char* b = out;
        std::memcpy(b, window, 16);
        // `byte` in front of byte i, the stretch from i behind it.
        auto put = [&](unsigned i, unsigned char byte) {
            b[i] = byte;
            ++b;
            std::memcpy(b + i, window + i, 16);
        };
        auto put_markers = [&](std::uint64_t rest) {
            for (; rest != 0; rest &= rest - 1) {
                put(lowest_bit(rest), marker);
            }
        };
        std::uint64_t markers = boundaries;
        for (; lfs != 0; lfs &= lfs - 1) {
            const std::uint64_t up_to_lf = ((lfs & (0 - lfs)) << 1) - 1;
            put_markers(markers & up_to_lf);
            markers &= ~up_to_lf;
            put(lowest_bit(lfs), '\r');
        }
        put_markers(markers);
        return static_cast<std::size_t>(b + width - out);
    }
    unsigned char* o = out;
    auto copy = [&](unsigned from, unsigned to) {
        for (unsigned done = from; done < to; done += 16) {
            std::memcpy(o + (done - from), window + done, 16);
        }
        o += to - from;
    };
    unsigned from = 0;
    for (std::uint64_t rest = places; rest != 0; rest &= rest - 1) {
        const unsigned i = lowest_bit(rest);
        copy(from, i);
        if ((boundaries >> i) & 1) {
            *o++ = marker;
        }
        if ((lfs >> i) & 1) {
            *o++ = '\r';
        }
        from = i;
    }
    copy(from, width);
    return static_cast<std::size_t>(o - out);
}

// The portable path's whole windows, in 64-bit words (word_ops.h): taken as
// the vector paths take them (mark_window.inc), the markers and the CRs of
// bare line feeds put in between the bytes as they are copied.
namespace word_path {

using namespace word_ops;

inline Segment mark_full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
    bool in_run = m.in_run;
    bool trail = m.trail;
    std::size_t k = 0;
    unsigned char* o = out;
    while (k + WINDOW + 16 <= n) {
        const unsigned char* const at = p + k;
        const WindowBits bits = window_bits<false>(at);
        const WindowEnds ends = window_ends<false>(at, bits.control);
        if (ends.width == 0) {
            break;
        }
        const unsigned width = ends.width;
        const std::uint64_t crs = ends.crs;
        const std::uint64_t bare_lfs = ends.bare_lfs;
        const std::uint64_t in_width = low_bits(width);
        const PairBits pairs = resolve_pairs(bits.lead_ranges & in_width, trail);
        // A lead byte in front of a CR or a bare line feed: the line rules
        // put a CR between the two.
        if ((pairs.trails & (crs | bare_lfs) & in_width) != 0) {
            break;
        }
        const std::uint64_t in_pairs = (pairs.leads | pairs.trails) & in_width;
        const std::uint64_t boundaries = (in_pairs ^ ((in_pairs << 1) | (in_run ? 1 : 0))) & in_width;
        in_run = ((in_pairs >> (width - 1)) & 1) != 0;
        trail = trail_after(pairs, width);
        o += insert_markers_and_crs(o, at, width, boundaries, bare_lfs, m.marker);
        k += width;
    }
    m.in_run = in_run;
    m.trail = trail;
    return {k, static_cast<std::size_t>(o - out)};
}

}  // namespace word_path

// The portable path: whole windows in 64-bit words, the rest byte by byte.
struct PortableKernel {
    static Segment segment(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
        return mark_segment_portable(m, p, k, n, out);
    }
    static Segment full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
        return word_path::mark_full_windows(m, p, n, out);
    }
};

// A vector path's kernel, over the functions that mark_window.inc defines
// in its namespace.
#define SJIS_MARKER_KERNEL                                                                                        \
    struct Kernel {                                                                                               \
        static Segment segment(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) { \
            return mark_segment_simd(m, p, k, n, out);                                                            \
        }                                                                                                         \
        static Segment full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {       \
            return mark_full_windows(m, p, n, out);                                                               \
        }                                                                                                         \
    };

// For each pattern of markers in front of 8 bytes: where each output byte
// comes from, and how many bytes come out. The shuffle's source holds the 8
// bytes in its first 8 lanes and the marker from lane MARKER on.
struct InsertPattern {
    alignas(32) unsigned char source[16];
    std::size_t length;  // as wide as a pointer's offset, added from memory
};

template <unsigned char MARKER>
constexpr std::array<InsertPattern, 256> insert_patterns() {
    std::array<InsertPattern, 256> patterns{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        InsertPattern& p = patterns[bits];
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((bits >> i) & 1) {
                p.source[n++] = MARKER;
            }
            p.source[n++] = static_cast<unsigned char>(i);
        }
        for (; n < 16; ++n) {
            p.source[n] = 0x80;
        }
        p.length = 8 + static_cast<std::size_t>(std::popcount(bits));
    }
    return patterns;
}

// For a shuffle over the 8 bytes in the low half and the markers in the
// high half of one vector.
constexpr std::array<InsertPattern, 256> INSERT_PATTERNS = insert_patterns<8>();

#if SJIS_HAVE_NEON || SJIS_HAVE_Z13
// For a lookup over two vectors, a window's 16 bytes and 16 markers: the
// group of its first 8 bytes by the pattern, that of its second 8 bytes by
// the pattern plus 8 (which keeps a marker's index among the markers'). The
// patterns and the lengths in arrays of their own, so that a load finds an
// entry by the pattern's place alone (in one struct, g++ found the lengths
// from the patterns' address and an offset: arm64 burnetto 3.03 -> 3.23
// instructions per byte); C arrays, which z13 code indexes without a call
// (std::array's operator[] is code for the baseline, which g++ does not
// inline into z13 code).
struct SourcesOverTwo {
    alignas(16) unsigned char of[256][16];
};
struct LengthsOverTwo {
    unsigned char of[256];
};
constexpr std::array<InsertPattern, 256> PATTERNS_OVER_TWO = insert_patterns<16>();
constexpr SourcesOverTwo OVER_TWO_SOURCES = [] {
    SourcesOverTwo sources{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 16; ++i) {
            sources.of[bits][i] = PATTERNS_OVER_TWO[bits].source[i];
        }
    }
    return sources;
}();
constexpr LengthsOverTwo OVER_TWO_LENGTHS = [] {
    LengthsOverTwo lengths{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        lengths.of[bits] = static_cast<unsigned char>(PATTERNS_OVER_TWO[bits].length);
    }
    return lengths;
}();
#endif

static_assert(sizeof(InsertPattern) == 32, "one pattern is found by a shift");

#if SJIS_HAVE_SSE2

namespace sse2_path {

// Writes the first `width` bytes of `window` with a marker in front of each
// byte whose bit is set in `boundaries`; the number of bytes written. Up to
// 16 bytes past the window are read, and past the bytes written overwritten.
inline std::size_t insert_markers(unsigned char* out, const unsigned char* window, unsigned width,
                                  std::uint64_t boundaries, unsigned char marker) {
    return insert_markers_and_crs(out, window, width, boundaries, 0, marker);
}

using Ops = Sse2Ops;
#include "window_ops.inc"

// insert_markers over a whole window (inlined into both widths of the
// window loop, as are the other paths' own).
[[gnu::always_inline]] inline std::size_t insert_window_markers(unsigned char* out, const Window& w, unsigned width,
                                                                std::uint64_t boundaries, Ops::V markers) {
    alignas(16) unsigned char local[WINDOW + 16];
    store_window(local, w);
    return insert_markers(out, local, width, boundaries, static_cast<unsigned char>(_mm_cvtsi128_si32(markers)));
}

#include "mark_window.inc"
SJIS_MARKER_KERNEL
}  // namespace sse2_path

// The patterns of a window's eight groups, their places in the table
// worked out at once in a vector: each byte of the boundaries times the size
// of a pattern, in a 16-bit lane of its own.
struct GroupPatterns {
    const InsertPattern* of[8];
};

inline GroupPatterns group_patterns(std::uint64_t boundaries) {
    const __m128i places = _mm_slli_epi16(
        _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(boundaries)), _mm_setzero_si128()), 5);
    const auto* table = reinterpret_cast<const unsigned char*>(INSERT_PATTERNS.data());
    auto at = [&](int place) { return reinterpret_cast<const InsertPattern*>(table + place); };
    return {{at(_mm_extract_epi16(places, 0)), at(_mm_extract_epi16(places, 1)), at(_mm_extract_epi16(places, 2)),
             at(_mm_extract_epi16(places, 3)), at(_mm_extract_epi16(places, 4)), at(_mm_extract_epi16(places, 5)),
             at(_mm_extract_epi16(places, 6)), at(_mm_extract_epi16(places, 7))}};
}

SJIS_BEGIN_SSSE3
// As sse2_path::insert_markers, 8 bytes at a time through a byte shuffle;
// the SSSE3 and AVX2 paths' own.
std::size_t insert_markers(unsigned char* out, const unsigned char* window, unsigned width,
                           std::uint64_t boundaries, unsigned char marker) {
    const __m128i markers = _mm_set1_epi8(static_cast<char>(marker));
    unsigned char* dst = out;
    for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
        const InsertPattern& p = INSERT_PATTERNS[boundaries & 0xFF];
        const __m128i bytes =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + g)), markers);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(p.source))));
        dst += p.length;
    }
    // A last group shorter than 8 bytes has no markers behind its end.
    return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
}

namespace ssse3_path {

using Ops = Ssse3Ops;
#include "window_ops.inc"

// insert_markers over a whole window, each group of 8 bytes put in front of
// 8 markers straight from the window's registers.
// Inlined into both widths of the window loop.
[[gnu::always_inline]] inline std::size_t insert_window_markers(unsigned char* out, const Window& w, unsigned width,
                                                                std::uint64_t boundaries, __m128i markers) {
    const GroupPatterns patterns = group_patterns(boundaries);
    unsigned char* dst = out;
    for (unsigned q = 0; q < VECTORS; ++q) {
        const __m128i groups[2] = {_mm_unpacklo_epi64(w.v[q], markers), _mm_unpackhi_epi64(w.v[q], markers)};
        for (unsigned h = 0; h < 2; ++h) {
            const InsertPattern& p = *patterns.of[2 * q + h];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_shuffle_epi8(groups[h], _mm_load_si128(reinterpret_cast<const __m128i*>(p.source))));
            dst += p.length;
        }
    }
    // The window's last byte, when not taken, has no marker behind it.
    return static_cast<std::size_t>(dst - out) - (WINDOW - width);
}

#include "mark_window.inc"
SJIS_MARKER_KERNEL
}  // namespace ssse3_path
SJIS_END_SSSE3

SJIS_BEGIN_AVX2
namespace avx2_path {

using Ops = Avx2Ops;
#include "window_ops.inc"

// insert_markers over a whole window, two groups of 8 bytes in each shuffle:
// one in each 128-bit lane, the lanes stored in the groups' order. The
// patterns' places in the table are worked out at once in a vector, as in
// group_patterns, here in 32-bit lanes, which come out in fewer
// instructions. Inlined into both widths of the window loop.
[[gnu::always_inline]] inline std::size_t insert_window_markers(unsigned char* out, const Window& w, unsigned width,
                                                                std::uint64_t boundaries, __m256i markers) {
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
    for (unsigned q = 0; q < VECTORS; ++q) {
        // Groups 0 and 2 of the 32 bytes in one, 1 and 3 in the other, each
        // group's 8 bytes in front of 8 markers.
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
    return static_cast<std::size_t>(dst - out) - (WINDOW - width);
}

#include "mark_window.inc"
SJIS_MARKER_KERNEL
}  // namespace avx2_path
SJIS_END_AVX2
#endif

#if SJIS_HAVE_NEON
namespace neon_path {
// The pair masks and the line rules, this path's own copies: g++ inlines
// them into the NEON kernels where it calls the shared ones (measured under
// qemu-aarch64: wimbrel 4.99 -> 3.58 instructions per byte, tavagar 2.54
// -> 2.44); on the x86 paths the copies cost (SSE2 wimbrel 5.03 -> 5.50).
#include "sjis_pairs.inc"
#include "dos_line_rules.inc"

using Ops = NeonOps;
#include "window_ops.inc"

// Writes the first `width` bytes of the window with a marker in front of
// each byte whose bit is set in `boundaries`, 8 bytes at a time, each group
// in front of 8 markers through one table lookup; the bytes written.
[[gnu::always_inline]] inline std::size_t insert_window_markers(unsigned char* out, const Window& w, unsigned width,
                                                                std::uint64_t boundaries, uint8x16_t markers) {
    unsigned char* dst = out;
    for (unsigned q = 0; q < VECTORS; ++q) {
        const uint8x16x2_t source{{w.v[q], markers}};
        for (unsigned h = 0; h < 2; ++h) {
            const std::size_t bits = (boundaries >> (8 * (2 * q + h))) & 0xFF;
            const uint8x16_t p = vld1q_u8(OVER_TWO_SOURCES.of[bits]);
            vst1q_u8(dst, vqtbl2q_u8(source, h == 0 ? p : vaddq_u8(p, vdupq_n_u8(8))));
            dst += OVER_TWO_LENGTHS.of[bits];
        }
    }
    // The window's last byte, when not taken, has no marker behind it.
    return static_cast<std::size_t>(dst - out) - (WINDOW - width);
}

// As sse2_path::insert_markers, 8 bytes at a time through a table lookup.
std::size_t insert_markers(unsigned char* out, const unsigned char* window, unsigned width,
                           std::uint64_t boundaries, unsigned char marker) {
    const uint8x16_t markers = vdupq_n_u8(marker);
    unsigned char* dst = out;
    for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
        const std::size_t bits = boundaries & 0xFF;
        vst1q_u8(dst, vqtbl2q_u8(uint8x16x2_t{{vld1q_u8(window + g), markers}},
                                 vld1q_u8(OVER_TWO_SOURCES.of[bits])));
        dst += OVER_TWO_LENGTHS.of[bits];
    }
    // A last group shorter than 8 bytes has no markers behind its end.
    return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
}

#include "mark_window.inc"
SJIS_MARKER_KERNEL
}  // namespace neon_path
#endif

#if SJIS_HAVE_Z13
SJIS_BEGIN_Z13
namespace z13_path {
// The pair masks and the line rules, this path's own copies: g++ inlines
// nothing built for the baseline into z13 code.
#include "sjis_pairs.inc"
#include "dos_line_rules.inc"

using Ops = Z13Ops;
#include "window_ops.inc"

// A group of 8 bytes of `v` (the first half, or the second) in front of 8
// markers, through the pattern of its markers: the bytes out. The permute
// takes an index modulo 32; the lanes past the bytes out are written over.
inline Ops::V group_with_markers(Ops::V v, Ops::V markers, unsigned half, std::size_t bits) {
    const Ops::V p = Ops::load(OVER_TWO_SOURCES.of[bits]);
    return __builtin_shuffle(v, markers, half == 0 ? p : p + 8);
}

// Writes the first `width` bytes of the window with a marker in front of
// each byte whose bit is set in `boundaries`, 8 bytes at a time; the bytes
// written.
[[gnu::always_inline]] inline std::size_t insert_window_markers(unsigned char* out, const Window& w, unsigned width,
                                                                std::uint64_t boundaries, Ops::V markers) {
    unsigned char* dst = out;
    for (unsigned q = 0; q < VECTORS; ++q) {
        for (unsigned h = 0; h < 2; ++h) {
            const std::size_t bits = (boundaries >> (8 * (2 * q + h))) & 0xFF;
            Ops::store(dst, group_with_markers(w.v[q], markers, h, bits));
            dst += OVER_TWO_LENGTHS.of[bits];
        }
    }
    // The window's last byte, when not taken, has no marker behind it.
    return static_cast<std::size_t>(dst - out) - (WINDOW - width);
}

// As sse2_path::insert_markers, 8 bytes at a time through a byte shuffle.
std::size_t insert_markers(unsigned char* out, const unsigned char* window, unsigned width,
                           std::uint64_t boundaries, unsigned char marker) {
    const Ops::V markers = Ops::set1(marker);
    unsigned char* dst = out;
    for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
        const std::size_t bits = boundaries & 0xFF;
        Ops::store(dst, group_with_markers(Ops::load(window + g), markers, 0, bits));
        dst += OVER_TWO_LENGTHS.of[bits];
    }
    // A last group shorter than 8 bytes has no markers behind its end.
    return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
}

#include "mark_window.inc"
SJIS_MARKER_KERNEL
}  // namespace z13_path
SJIS_END_Z13
#endif

// Marks a block: the bytes consumed (the last of them the 0x1A that ends the
// input, where one does) and the bytes written.
template <typename Kernel>
BlockResult mark_block(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    for (;;) {
        if (n - i >= 64) {
            const Segment windows = Kernel::full_windows(m, p + i, n - i, out + o);
            i += windows.end;
            o += windows.written;
        }
        // Up to the next window at most, so that whole windows take over again.
        const std::size_t limit = n - i > 128 ? i + 128 : n;
        const Segment segment = Kernel::segment(m, p, i, limit, out + o);
        i = segment.end;
        o += segment.written;
        if (i >= n) {
            break;
        }
        if (i == limit) {
            continue;
        }
        const unsigned char b = p[i++];
        if (b == '\r') {
            continue;
        }
        if (b == 0x1A) {
            return {i, o, BlockResult::ctrl_z};
        }
        // A control byte: the second byte of a pair, or a single byte that closes a run.
        if (m.trail) {
            m.trail = false;
        } else if (m.in_run) {
            out[o++] = m.marker;
            m.in_run = false;
        }
        if (b == '\n') {
            out[o++] = '\r';
        }
        out[o++] = b;
    }
    return {n, o, BlockResult::more};
}

// Where a span's output is built when standard output has no buffer (a
// device, or no memory for one): at most three output bytes for each input
// byte (a marker and CR LF for a line feed), 64 more for whole-window
// stores. Static, so that a small stack holds the run as well as a large one.
constinit unsigned char spare_output[3 * INPUT_SPAN + 64];

template <typename Kernel>
void mark_all(Marker& m) {
    drive_blocks(spare_output, sizeof spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* o) {
        return mark_block<Kernel>(m, p, n, o);
    });
}

}  // namespace

int mark_runs_blocks(unsigned char run_marker, BlockPath path) {
    Marker m{run_marker, false, false, false};
    switch (path) {
#if SJIS_HAVE_SSE2
    case BlockPath::sse2: mark_all<sse2_path::Kernel>(m); break;
    case BlockPath::ssse3: mark_all<ssse3_path::Kernel>(m); break;
    case BlockPath::avx2: mark_all<avx2_path::Kernel>(m); break;
#endif
#if SJIS_HAVE_NEON
    case BlockPath::neon: mark_all<neon_path::Kernel>(m); break;
#endif
#if SJIS_HAVE_Z13
    case BlockPath::z13: mark_all<z13_path::Kernel>(m); break;
#endif
    default: mark_all<PortableKernel>(m); break;
    }
    return 0;
}

int mark_runs_blocks(unsigned char run_marker) {
    // The processor is asked once the first input has come.
    return mark_runs_blocks(run_marker, peek_input().size == 0 ? BlockPath::portable : best_block_path());
}
