// The converter's state over whole input buffers, and its loop over a
// block: the line rules between the windows that a path's kernel takes. A
// path's kernel has `segment`, which converts a line's bytes up to the next
// byte below 0x20, and `full_windows`, which converts whole windows while
// the line rules change nothing in them (convert_windows.h for the vector
// targets, converter_blocks.cpp for the portable one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "byte_map.h"
#include "byte_search.h"
#include "dos_lines.h"
#include "katakana_rule.h"
#include "text_stream.h"

enum class LineMode { text, cut, control };

// How the vector kernels can apply the ASCII half of the table: as it is,
// by the letter rule (letter_rule.h), or not at all (byte by byte).
enum class AsciiRule { identity, letters, other };

struct Converter {
    const ByteMap* map;
    const std::uint8_t* table;  // map's entries
    AsciiRule ascii;
    bool converting;
    bool line_start;
    LineMode mode;
    bool trail;  // the next byte of the line is the second byte of a pair
    bool katakana_in_vectors;  // the table's upper half by katakana_rule.h
    KatakanaTables katakana;
    bool lf_text;  // the last windows taken ended their lines in bare line feeds alone
};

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
// well as a large one; the one path a run takes uses it. A name of its
// own: the run marker's is of another size, and the tests hold both.
inline constinit unsigned char convert_spare_output[2 * INPUT_SPAN + 64];

// Converts the whole input on the path of `Kernel`.
template <typename Kernel>
void convert_all(Converter& c) {
    drive_blocks(convert_spare_output, sizeof convert_spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* o) {
        return convert_block<Kernel>(c, p, n, o);
    });
}

// convert_all on each vector path, built for its target in convert_<target>.cpp.
void convert_all_sse2(Converter& c);
void convert_all_ssse3(Converter& c);
void convert_all_avx2(Converter& c);
void convert_all_neon(Converter& c);
void convert_all_z13(Converter& c);
void convert_all_z14(Converter& c);
