// The switched line converter over whole input buffers. The line rules are
// those of run_switched_converter: CRs are dropped, the first byte of a line
// may make it a control line, a NUL cuts the rest of its line, and pairing
// runs on across a dropped CR.
#include <cstring>

#include "byte_scan.h"
#include "converter.h"
#include "sjis.h"
#include "tables.h"
#include "text_stream.h"

namespace {

enum class LineMode { text, cut, control };

// How the ASCII half of the table can be applied 16 bytes at a time.
enum class AsciiRule { identity, letters, other };

struct Converter {
    const ByteMap* map;
    AsciiRule ascii;
    BlockPath path;
    bool converting;
    bool line_start;
    LineMode mode;
    bool trail;  // the next byte of the line is the second byte of a pair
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

// Converts p[k, n) up to the next CR, LF, 0x1A or NUL into out; its position, or n.
std::size_t convert_segment_portable(Converter& c, const unsigned char* p, std::size_t k, std::size_t n,
                                     unsigned char* out, std::size_t& o) {
    for (; k < n; ++k) {
        const unsigned char b = p[k];
        if (is_special(b)) {
            return k;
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
    return n;
}

#if SJIS_HAVE_SSE2

// a–i, j–r, s–z, [ and ] as the forward table turns them; other bytes
// unchanged. `changed` marks the bytes turned.
inline __m128i convert_letters(__m128i v, __m128i& changed) {
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x60)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7B)));
    const __m128i steps = _mm_add_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x69)), _mm_set1_epi8(6)),
                                       _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x72)), _mm_set1_epi8(4)));
    const __m128i left = equal_to(v, 0x5B);
    const __m128i right = equal_to(v, 0x5D);
    __m128i offset = _mm_and_si128(lower, _mm_add_epi8(steps, _mm_set1_epi8(0x50)));
    offset = _mm_add_epi8(offset, _mm_and_si128(left, _mm_set1_epi8(0x7C)));
    offset = _mm_add_epi8(offset, _mm_and_si128(right, _mm_set1_epi8(static_cast<char>(0x80))));
    changed = _mm_or_si128(lower, _mm_or_si128(left, right));
    return _mm_add_epi8(v, offset);
}

constexpr bool starts_plain_line(unsigned char b) {
    return b >= 0x20 && b != '#' && b != '@';
}

// Converts up to the next byte below 0x20 (CR, LF, 0x1A, NUL and the rare
// other control byte, which the caller takes one at a time).
std::size_t convert_segment_simd(Converter& c, const unsigned char* p, std::size_t k, std::size_t n,
                                 unsigned char* out, std::size_t& o) {
    const bool letters = c.converting && c.ascii == AsciiRule::letters;
    for (;;) {
        const std::size_t available = n - k;
        const Window w = load_window(p + k, available);
        std::uint64_t stops = window_mask(control_bytes(w.v[0]), control_bytes(w.v[1]), control_bytes(w.v[2]),
                                          control_bytes(w.v[3]));
        if (available < 64) {
            stops |= ~low_bits(static_cast<unsigned>(available));
        }
        const unsigned width = stops != 0 ? lowest_bit(stops) : 64;
        std::uint64_t changed = 0;
        if (letters) {
            __m128i m[4];
            for (int q = 0; q < 4; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 16 * q), convert_letters(w.v[q], m[q]));
            }
            changed = window_mask(m[0], m[1], m[2], m[3]);
        } else {
            for (int q = 0; q < 4; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 16 * q), w.v[q]);
            }
        }
        const std::uint64_t high = c.converting ? window_mask(w.v[0], w.v[1], w.v[2], w.v[3]) & low_bits(width) : 0;
        if (high != 0 || (c.trail && c.converting)) {
            const std::uint64_t lead_range =
                window_mask(lead_range_bytes(w.v[0]), lead_range_bytes(w.v[1]), lead_range_bytes(w.v[2]),
                            lead_range_bytes(w.v[3])) & low_bits(width);
            const PairBits pairs = resolve_pairs(lead_range, c.trail);
            // Second bytes that the letter rule turned go back; single bytes
            // of the upper half (katakana and the like) go through the table.
            for (std::uint64_t restore = changed & pairs.trails & low_bits(width); restore != 0; restore &= restore - 1) {
                const unsigned i = lowest_bit(restore);
                out[o + i] = p[k + i];
            }
            for (std::uint64_t singles = high & ~(pairs.leads | pairs.trails); singles != 0; singles &= singles - 1) {
                const unsigned i = lowest_bit(singles);
                out[o + i] = (*c.map)[p[k + i]];
            }
            c.trail = trail_after(pairs, width);
        }
        o += width;
        k += width;
        if (width < 64) {
            // The common line end, a CR LF and then a line that is neither a
            // control line nor begins with a control byte, is taken here.
            if (k + 2 < n && p[k] == '\r' && p[k + 1] == '\n' && starts_plain_line(p[k + 2])) {
                out[o++] = '\r';
                out[o++] = '\n';
                k += 2;
                c.trail = false;
                continue;
            }
            return k;
        }
    }
}

#endif

std::size_t convert_segment(Converter& c, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out,
                            std::size_t& o) {
#if SJIS_HAVE_SSE2
    if (c.path == BlockPath::simd && c.ascii != AsciiRule::other) {
        return convert_segment_simd(c, p, k, n, out, o);
    }
#endif
    return convert_segment_portable(c, p, k, n, out, o);
}

struct BlockEnd {
    std::size_t consumed;
    bool ctrl_z;  // the last byte consumed is the 0x1A that ends the input
};

BlockEnd convert_block(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out, std::size_t& o) {
    std::size_t i = 0;
    while (i < n) {
        // The first byte of a line (CRs are no bytes of it).
        if (c.line_start) {
            const unsigned char b = p[i];
            if (b == '\r') {
                ++i;
                continue;
            }
            if (b == 0x1A) {
                return {i + 1, true};
            }
            c.line_start = false;
            c.trail = false;
            if (b == '#' || b == '@') {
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
                return {n, false};
            }
            if (p[j] == 0x1A) {
                return {j + 1, true};
            }
            if (c.mode == LineMode::cut) {
                out[o++] = '\r';
                out[o++] = '\n';
            }
            c.line_start = true;
            i = j + 1;
            continue;
        }
        const std::size_t j = convert_segment(c, p, i, n, out, o);
        if (j == n) {
            return {n, false};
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
            return {j + 1, true};
        default:
            if (p[j] != '\r') {
                // Another control byte: text like any single byte.
                out[o++] = c.converting && !c.trail ? (*c.map)[p[j]] : p[j];
                c.trail = false;
                break;
            }
            // A CR is dropped; most often it is the CR of a CR LF.
            if (j + 1 < n && p[j + 1] == '\n') {
                out[o++] = '\r';
                out[o++] = '\n';
                c.line_start = true;
                next = j + 2;
            }
            break;
        }
        i = next;
    }
    return {n, false};
}

}  // namespace

int run_switched_converter_blocks(const ByteMap& map, BlockPath path) {
    Converter c{&map, ascii_rule_of(map), path, true, true, LineMode::text, false};
    // Each input byte gives at most two output bytes; 64 more for whole-window stores.
    unsigned char out[2 * STREAM_BLOCK + 64];
    for (;;) {
        const ByteSpan in = peek_input();
        if (in.size == 0) {
            break;
        }
        std::size_t o = 0;
        const BlockEnd end = convert_block(c, in.data, in.size, out, o);
        put_output_bytes(out, o);
        if (end.ctrl_z) {
            end_input_after(end.consumed);
            break;
        }
        consume_input(end.consumed);
    }
    // A last line without a line feed.
    if (!c.line_start && c.mode != LineMode::control) {
        write_text_byte('\n');
    }
    return 0;
}
