/*
 * Filters standard input line by line, replacing single bytes through a map while conversion is
 * on. The run loop decides from a line's first piece whether it is a control line, then has its
 * pieces skipped or converted in place and written.
 */
#include "converter.h"

#include <cstring>

#include "dos_lines.h"
#include "line_pieces.h"
#include "sjis.h"
#include "text_stream.h"

bool convert_text(unsigned char* text, std::size_t count, const ByteMap& map, bool trail_first) {
    std::size_t i = trail_first ? 1 : 0;
    while (i < count) {
        const std::uint8_t b = text[i];
        if (is_sjis_lead(b)) {
            if (i + 1 == count) {
                return true;
            }
            // The second byte can equal an ASCII letter, as in 0x83 0x41, so it is stepped over
            // without a lookup.
            i += 2;
        } else {
            text[i] = map[b];
            ++i;
        }
    }
    return false;
}

void convert_line(unsigned char* line, const ByteMap& map) {
    // A lead byte at the very end stays unchanged, so the result is not needed.
    convert_text(line, std::strlen(reinterpret_cast<const char*>(line)), map, false);
}

ControlLines control_lines_of(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-lines") == 0) {
            return ControlLines::off;
        }
    }
    return ControlLines::on;
}

int run_switched_converter(const ByteMap& map, ControlLines control_lines) {
    unsigned char line[LINE_CAPACITY];
    LinePiece piece{};
    // Holds across lines until the next control line.
    bool converting = true;
    while (read_text_line(line, LINE_CAPACITY, &piece) != nullptr) {
        // "#..." switches conversion off, "@..." on; neither is written.
        if (control_lines == ControlLines::on && starts_control_line(line[0])) {
            converting = line[0] == '@';
            skip_line_pieces(line, LINE_CAPACITY, piece);
            continue;
        }
        // Any other line; a pair may straddle two pieces.
        bool trail_first = false;
        write_line_pieces(line, LINE_CAPACITY, piece, [&](unsigned char* text, std::size_t n) {
            if (converting) {
                // After a piece ending in a lead byte, the next piece's first byte is left alone.
                trail_first = convert_text(text, n, map, trail_first);
            }
        });
    }
    return 0;
}
