// The switched line converter over whole input buffers. The line rules are
// those of run_switched_converter: CRs are dropped, the first byte of a line
// may make it a control line, a NUL cuts the rest of its line, and pairing
// runs on across a dropped CR.
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "block_driver.h"
#include "block_path.h"
#include "byte_search.h"
#include "dos_lines.h"
#include "word_ops.h"
#include "simd_ops.h"
#include "converter.h"
#include "katakana_rule.h"
#include "letter_rule.h"
#include "sjis.h"
#include "tables.h"
#include "text_stream.h"

namespace {

enum class LineMode { text, cut, control };

// How the vector kernels can apply the ASCII half of the table: as it is,
// by the letter rule (letter_rule.h), or not at all (byte by byte).
enum class AsciiRule { identity, letters, other };

struct Converter {
    const ByteMap* map;
    const std::uint8_t* table;  // map's entries, for the kernels that take no std::array call
    AsciiRule ascii;
    bool converting;
    bool line_start;
    LineMode mode;
    bool trail;  // the next byte of the line is the second byte of a pair
    bool katakana_in_vectors;  // the table's upper half by katakana_rule.h
    KatakanaTables katakana;
    bool lf_text;  // the last windows taken ended their lines in bare line feeds alone
};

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
// the ASCII bytes the rule `ASCII` may change (the letter rule's span: in
// Shift-JIS text a sixth of the bytes or so). The bytes taken and the bytes
// written to out.
template <AsciiRule ASCII>
inline Segment convert_full_windows_as(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
    // The state in locals: the stores through `out` could alias the converter.
    const std::uint8_t* const map = c.table;
    const bool converting = c.converting;
    bool line_start = c.line_start;
    bool trail = line_start ? false : c.trail;  // pairing starts afresh with each line
    std::size_t k = 0;
    unsigned char* o = out;
    // The line feeds and the CRs of CR LFs, the window's only bytes below
    // 0x20, pass as they are.
    constexpr unsigned SPAN_FIRST = ASCII == AsciiRule::letters ? LETTER_SPAN_BASE
                                    : ASCII == AsciiRule::other ? 0x20
                                                                : 0;
    constexpr unsigned SPAN_END = ASCII == AsciiRule::letters ? LETTER_SPAN_BASE + LETTER_SPAN
                                  : ASCII == AsciiRule::other ? 0x80
                                                              : 0;
    while (k + WINDOW <= n) {
        const unsigned char* const at = p + k;
        if (line_start && starts_control_line(at[0])) {
            break;
        }
        const WindowBits bits = window_bits<true, SPAN_FIRST, SPAN_END>(at);
        const WindowEnds ends = window_ends<true>(at, bits.control);
        if (ends.width == 0) {
            break;
        }
        const unsigned width = ends.width;
        const std::uint64_t control = bits.control & low_bits(width);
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
        }
        // A CR in front of each bare line feed, the first's first.
        std::size_t put = 0;
        for (std::uint64_t rest = ends.bare_lfs; rest != 0; rest &= rest - 1, ++put) {
            unsigned char* const lf = o + lowest_bit(rest) + put;
            std::memmove(lf + 1, lf, width + put - static_cast<std::size_t>(lf - o));
            *lf = '\r';
        }
        line_start = ((control >> (width - 1)) & 1) != 0;  // the window ends with a line feed
        if (line_start) {
            trail = false;
        }
        k += width;
        o += width + put;
    }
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

// A vector path's kernel, over the functions that convert_window.inc
// defines in its namespace.
#define SJIS_CONVERTER_KERNEL                                                                                    \
    struct Kernel {                                                                                              \
        static Segment segment(Converter& c, const unsigned char* p, std::size_t k, std::size_t n,              \
                               unsigned char* out) {                                                             \
            return convert_segment_simd(c, p, k, n, out);                                                        \
        }                                                                                                        \
        static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {     \
            return convert_full_windows(c, p, n, out);                                                           \
        }                                                                                                        \
    };

#if SJIS_HAVE_SSE2
namespace sse2_path {
using Ops = Sse2Ops;
#include "window_ops.inc"
#include "convert_window.inc"
SJIS_CONVERTER_KERNEL
}  // namespace sse2_path

SJIS_BEGIN_SSSE3
namespace ssse3_path {
using Ops = Ssse3Ops;
#include "window_ops.inc"
#include "convert_window.inc"
SJIS_CONVERTER_KERNEL
}  // namespace ssse3_path
SJIS_END_SSSE3

SJIS_BEGIN_AVX2
namespace avx2_path {
using Ops = Avx2Ops;
#include "window_ops.inc"
#include "convert_window.inc"
SJIS_CONVERTER_KERNEL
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
#include "convert_window.inc"
SJIS_CONVERTER_KERNEL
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
#include "convert_window.inc"
SJIS_CONVERTER_KERNEL
}  // namespace z13_path
SJIS_END_Z13
#endif

// Converts a block: the bytes consumed (the last of them the 0x1A that ends
// the input, where one does) and the bytes written.
template <typename Kernel>
BlockResult convert_block(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
        // The common case, a window the line rules change nothing in.
        if (n - i >= 64 && (c.line_start || c.mode == LineMode::text)) {
            if (const Segment taken = Kernel::full_windows(c, p + i, n - i, out + o); taken.end != 0) {
                i += taken.end;
                o += taken.written;
                continue;
            }
        }
        // The first byte of a line (CRs are no bytes of it).
        if (c.line_start) {
            const unsigned char b = p[i];
            if (b == '\r') {
                ++i;
                continue;
            }
            if (b == 0x1A) {
                return {i + 1, o, BlockResult::ctrl_z};
            }
            c.line_start = false;
            c.trail = false;
            if (starts_control_line(b)) {
                c.converting = b == '@';
                c.mode = LineMode::control;
                ++i;
                continue;
            }
            c.mode = LineMode::text;
        }
        // The rest of a control line, or of a line behind a NUL.
        if (c.mode != LineMode::text) {
            const std::size_t j = i + find_first_of3(p + i, n - i, '\n', 0x1A, '\n');
            if (j == n) {
                return {n, o, BlockResult::more};
            }
            if (p[j] == 0x1A) {
                return {j + 1, o, BlockResult::ctrl_z};
            }
            if (c.mode == LineMode::cut) {
                out[o++] = '\r';
                out[o++] = '\n';
            }
            c.line_start = true;
            i = j + 1;
            continue;
        }
        const Segment segment = Kernel::segment(c, p, i, n, out + o);
        o += segment.written;
        const std::size_t j = segment.end;
        if (j == n) {
            return {n, o, BlockResult::more};
        }
        std::size_t next = j + 1;
        switch (p[j]) {
        case '\n':
            out[o++] = '\r';
            out[o++] = '\n';
            c.line_start = true;
            break;
        case 0:
            c.mode = LineMode::cut;
            break;
        case 0x1A:
            return {j + 1, o, BlockResult::ctrl_z};
        default:
            if (p[j] != '\r') {
                // Another control byte: text like any single byte.
                out[o++] = c.converting && !c.trail ? (*c.map)[p[j]] : p[j];
                c.trail = false;
                break;
            }
            // A CR is dropped; most often it is the CR of a CR LF.
            if (is_cr_lf(p, j, n)) {
                out[o++] = '\r';
                out[o++] = '\n';
                c.line_start = true;
                next = j + 2;
            }
            break;
        }
        i = next;
    }
    return {n, o, BlockResult::more};
}

// Where a span's output is built when standard output has no buffer (no
// memory for one): each input byte gives at most two output bytes, 64 more
// for whole-window stores. Static, so that a small stack holds the run as
// well as a large one.
constinit unsigned char spare_output[2 * INPUT_SPAN + 64];

template <typename Kernel>
void convert_all(Converter& c) {
    drive_blocks(spare_output, sizeof spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* o) {
        return convert_block<Kernel>(c, p, n, o);
    });
}

}  // namespace

int run_switched_converter_blocks(const ByteMap& map, BlockPath path) {
    Converter c{&map, map.data(), ascii_rule_of(map), true, true, LineMode::text, false, upper_changes_in_span(map),
                katakana_tables(map), false};
    // The vector kernels know the letter rule of the forward table and the
    // identity; any other table's ASCII half goes byte by byte.
    switch (c.ascii == AsciiRule::other ? BlockPath::portable : path) {
#if SJIS_HAVE_SSE2
    case BlockPath::sse2: convert_all<sse2_path::Kernel>(c); break;
    case BlockPath::ssse3: convert_all<ssse3_path::Kernel>(c); break;
    case BlockPath::avx2: convert_all<avx2_path::Kernel>(c); break;
#endif
#if SJIS_HAVE_NEON
    case BlockPath::neon: convert_all<neon_path::Kernel>(c); break;
#endif
#if SJIS_HAVE_Z13
    case BlockPath::z13: convert_all<z13_path::Kernel>(c); break;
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
