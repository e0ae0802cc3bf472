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

// a–i, j–r, s–z, [ and ] as the forward table turns them; other bytes unchanged.
inline __m128i convert_letters(__m128i v) {
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x60)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7B)));
    const __m128i past_i = _mm_and_si128(lower, _mm_cmpgt_epi8(v, _mm_set1_epi8(0x69)));
    const __m128i past_r = _mm_and_si128(lower, _mm_cmpgt_epi8(v, _mm_set1_epi8(0x72)));
    __m128i offset = _mm_and_si128(lower, _mm_set1_epi8(0x50));
    offset = _mm_add_epi8(offset, _mm_and_si128(past_i, _mm_set1_epi8(6)));
    offset = _mm_add_epi8(offset, _mm_and_si128(past_r, _mm_set1_epi8(4)));
    offset = _mm_add_epi8(offset, _mm_and_si128(equal_to(v, 0x5B), _mm_set1_epi8(0x7C)));
    offset = _mm_add_epi8(offset, _mm_and_si128(equal_to(v, 0x5D), _mm_set1_epi8(static_cast<char>(0x80))));
    return _mm_add_epi8(v, offset);
}

inline std::uint32_t special_mask(__m128i v) {
    const __m128i line = _mm_or_si128(equal_to(v, '\r'), equal_to(v, '\n'));
    const __m128i end = _mm_or_si128(equal_to(v, 0x1A), equal_to(v, 0));
    return byte_mask(_mm_or_si128(line, end));
}

std::size_t convert_segment_simd(Converter& c, const unsigned char* p, std::size_t k, std::size_t n,
                                 unsigned char* out, std::size_t& o) {
    for (;;) {
        const std::size_t available = n - k;
        const __m128i v = load_chunk(p + k, available);
        std::uint32_t stops = special_mask(v);
        if (available < 16) {
            stops |= ~low_bits(static_cast<unsigned>(available));
        }
        const unsigned width = stops != 0 ? lowest_bit(stops) : 16;
        __m128i result = v;
        if (c.converting) {
            const std::uint32_t high = byte_mask(v) & low_bits(width);
            if (c.ascii == AsciiRule::letters) {
                result = convert_letters(v);
            }
            if (high != 0 || c.trail) {
                const PairBits pairs = resolve_pairs(lead_range_mask(v) & low_bits(width), c.trail);
                const auto in_pairs = static_cast<std::uint32_t>(pairs.leads | pairs.trails) & low_bits(width);
                if (c.ascii == AsciiRule::letters) {
                    const __m128i keep = expand_bits(in_pairs);
                    result = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, result));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), result);
                // Single bytes of the upper half: katakana and the like.
                for (std::uint32_t singles = high & ~in_pairs; singles != 0; singles &= singles - 1) {
                    const unsigned i = lowest_bit(singles);
                    out[o + i] = (*c.map)[p[k + i]];
                }
                c.trail = ((pairs.trails >> width) & 1) != 0;
                o += width;
                k += width;
                if (width < 16) {
                    return k;
                }
                continue;
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), result);
        o += width;
        k += width;
        if (width < 16) {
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
        default:  // a CR, dropped
            break;
        }
        i = j + 1;
    }
    return {n, false};
}

}  // namespace

int run_switched_converter_blocks(const ByteMap& map, BlockPath path) {
    Converter c{&map, ascii_rule_of(map), path, true, true, LineMode::text, false};
    // Each input byte gives at most two output bytes; 16 more for whole-chunk stores.
    unsigned char out[2 * STREAM_BLOCK + 32];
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
