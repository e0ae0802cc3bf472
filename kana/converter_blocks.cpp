// The switched line converter over whole input buffers. The line rules are
// those of run_switched_converter: CRs are dropped, the first byte of a line
// may make it a control line, a NUL cuts the rest of its line, and pairing
// runs on across a dropped CR.
#include <cstring>

#include "block_driver.h"
#include "block_path.h"
#include "convert_block.h"
#include "converter.h"
#include "dos_lines.h"
#include "letter_rule.h"
#include "sjis.h"
#include "tables.h"
#include "text_stream.h"
#include "word_ops.h"

namespace {

AsciiRule ascii_rule_of(const ByteMap& map) {
    bool identity = true;
    bool letters = true;
    for (std::size_t b = 0; b < 0x80; ++b) {
        identity = identity && map[b] == b;
        letters = letters && map[b] == forward_map[b];
    }
    return identity ? AsciiRule::identity : letters ? AsciiRule::letters : AsciiRule::other;
}

constexpr bool is_special(unsigned char b) {
    return b == '\r' || b == '\n' || b == 0x1A || b == 0;
}

// Converts p[k, n) up to the next CR, LF, 0x1A or NUL into out; where it
// stopped (or n), and the bytes written.
Segment convert_segment_portable(Converter& c, const unsigned char* p, std::size_t k, std::size_t n,
                                 unsigned char* out) {
    std::size_t o = 0;
    for (; k < n; ++k) {
        const unsigned char b = p[k];
        if (is_special(b)) {
            return {k, o};
        }
        if (!c.converting || c.trail) {
            out[o++] = b;
            c.trail = false;
        } else if (is_sjis_lead(b)) {
            out[o++] = b;
            c.trail = true;
        } else {
            out[o++] = (*c.map)[b];
        }
    }
    return {n, o};
}

// The portable path's whole windows, in 64-bit words (word_ops.h).
namespace word_path {

using namespace word_ops;

// Whole windows of p[0, n) while the line rules change nothing in them, as
// the vector paths take them (common/dos_lines.h): every byte below 0x20 the
// CR or LF of a CR LF or a bare line feed (written as CR LF), no control
// line but where the caller tells it, a CR at a window's end left to the
// next. The window is copied, and the bytes the table may change that are
// no bytes of pairs go through it: the single bytes of the upper half, and
// the ASCII bytes the rule `ASCII` may change (from the letter rule's span
// on: in Shift-JIS text a sixth of the bytes or so). The bytes taken and the
// bytes written to out.
template <AsciiRule ASCII>
inline Segment convert_full_windows_as(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
    // The state in locals: the stores through `out` could alias the converter.
    const std::uint8_t* const map = c.table;
    const bool converting = c.converting;
    bool line_start = c.line_start;
    bool trail = line_start ? false : c.trail;  // pairing starts afresh with each line
    const unsigned char* at = p;
    unsigned char* o = out;
    // The ASCII bytes that go through the table: for the letter rule from its
    // span on, the five bytes behind it ({, |, }, ~ and DEL, which the table
    // leaves and text seldom has) too, for a test of one bound, not two.
    constexpr unsigned ASCII_FROM = ASCII == AsciiRule::letters ? LETTER_SPAN_BASE
                                    : ASCII == AsciiRule::other ? 0x20
                                                                : 0x80;
    static_assert(LETTER_SPAN_BASE + LETTER_SPAN <= 0x80);
    if (n < WINDOW) {
        return {0, 0};
    }
    for (const unsigned char* const last = p + (n - WINDOW); at <= last;) {
        if (line_start && starts_control_line(at[0])) {
            break;
        }
        const WindowBits bits = window_bits<true, ASCII_FROM>(at);
        std::uint64_t crs = 0;
        std::uint64_t bare_lfs = 0;
        const unsigned width = line_ends_of<true, true>(at, bits.control, crs, bare_lfs);
        if (width == 0) {
            break;
        }
        // The whole window, a 63-byte window's last byte too, which the
        // next window writes over.
        std::memcpy(o, at, WINDOW);
        if (converting) {
            const PairBits pairs = resolve_pairs(bits.lead_ranges & low_bits(width), trail);
            trail = trail_after(pairs, width);
            for (std::uint64_t rest = bits.high & low_bits(width) & ~(pairs.leads | pairs.trails); rest != 0;
                 rest &= rest - 1) {
                const unsigned i = lowest_bit(rest);
                o[i] = map[at[i]];
            }
        } else {
            trail = false;  // no byte pairs while nothing converts
        }
        // A CR in front of each bare line feed, the first's first.
        std::size_t put = 0;
        for (std::uint64_t rest = bare_lfs; rest != 0; rest &= rest - 1, ++put) {
            unsigned char* const lf = o + lowest_bit(rest) + put;
            std::memmove(lf + 1, lf, width + put - static_cast<std::size_t>(lf - o));
            *lf = '\r';
        }
        // The window ends with a line feed (its last byte below 0x20), which
        // begins no pair: the trail above is then false.
        line_start = ((bits.control >> (width - 1)) & 1) != 0;
        at += width;
        o += width + put;
    }
    const auto k = static_cast<std::size_t>(at - p);
    if (k != 0) {
        c.trail = trail;
        c.line_start = line_start;
        c.mode = LineMode::text;
    }
    return {k, static_cast<std::size_t>(o - out)};
}

inline Segment convert_full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
    switch (c.converting ? c.ascii : AsciiRule::identity) {
    case AsciiRule::letters: return convert_full_windows_as<AsciiRule::letters>(c, p, n, out);
    case AsciiRule::other: return convert_full_windows_as<AsciiRule::other>(c, p, n, out);
    default: return convert_full_windows_as<AsciiRule::identity>(c, p, n, out);
    }
}

}  // namespace word_path

// The portable path: whole windows in 64-bit words, the rest byte by byte.
struct PortableKernel {
    static Segment segment(Converter& c, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
        return convert_segment_portable(c, p, k, n, out);
    }
    static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        return word_path::convert_full_windows(c, p, n, out);
    }
};

}  // namespace

int run_switched_converter_blocks(const ByteMap& map, BlockPath path) {
    Converter c{&map, map.data(), ascii_rule_of(map), true, true, LineMode::text, false, upper_changes_in_span(map),
                katakana_tables(map), false};
    // The vector kernels know the letter rule of the forward table and the
    // identity; any other table's ASCII half goes byte by byte.
    switch (c.ascii == AsciiRule::other ? BlockPath::portable : path) {
#if SJIS_HAVE_SSE2
    case BlockPath::sse2: convert_all_sse2(c); break;
    case BlockPath::ssse3: convert_all_ssse3(c); break;
    case BlockPath::avx2: convert_all_avx2(c); break;
#endif
#if SJIS_HAVE_NEON
    case BlockPath::neon: convert_all_neon(c); break;
#endif
#if SJIS_HAVE_Z13
    case BlockPath::z13: convert_all_z13(c); break;
    case BlockPath::z14: convert_all_z14(c); break;
#endif
    default: convert_all<PortableKernel>(c); break;
    }
    // A last line without a line feed.
    if (!c.line_start && c.mode != LineMode::control) {
        write_text_byte('\n');
    }
    return 0;
}

int run_switched_converter_blocks(const ByteMap& map) {
    // The processor is asked once the first input has come.
    return run_switched_converter_blocks(map, peek_input().size == 0 ? BlockPath::portable : best_block_path());
}
