// The converter's state over whole input buffers, and its loop over a span
// of input: the line rules between the windows that a target's kernel
// takes (convert_windows.h), a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "byte_map.h"
#include "byte_search.h"
#include "dos_lines.h"
#include "ascii_changes.h"
#include "sjis.h"
#include "text_stream.h"

enum class LineMode { text, cut, control };

struct Converter {
    const ByteMap* map;
    const std::uint8_t* table;  // map's entries
    AsciiChanges ascii;
    ByteMap upper_half;  // the map's upper half, the identity below it
    bool control_lines;  // lines that begin with '#' or '@' switch conversion, unwritten
    bool converting;
    bool line_start;
    LineMode mode;
    bool trail;  // the next byte of the line is the second byte of a pair
};

// Converts p[k, n) up to the next CR, LF, 0x1A or NUL into out; where it
// stopped (or n), and the bytes written.
inline Segment convert_segment(Converter& c, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
    std::size_t o = 0;
    for (; k < n; ++k) {
        const unsigned char b = p[k];
        if (b == '\r' || b == '\n' || b == 0x1A || b == 0) {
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

// Converts a span of input: the bytes consumed (the last of them the 0x1A that ends
// the input, where one does) and the bytes written.
template <typename Kernel>
BlockResult convert_span(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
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
            if (c.control_lines && starts_control_line(b)) {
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
        const Segment segment = convert_segment(c, p, i, n, out + o);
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
// well as a large one; the one path a run takes uses it. A name of its
// own: the run marker's is of another size, and the tests hold both.
inline constinit unsigned char convert_spare_output[2 * INPUT_SPAN + 64];

// Converts the whole input with `Kernel`.
template <typename Kernel>
void convert_all(Converter& c) {
    drive_blocks(convert_spare_output, sizeof convert_spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* o) {
        return convert_span<Kernel>(c, p, n, o);
    });
}
