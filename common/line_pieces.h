// Lines of any length through a fixed buffer: the first piece of a line is
// read by the caller with read_text_line; these take the rest.
#pragma once

#include <cstddef>
#include <cstring>

#include "text_stream.h"

// Reads and drops the rest of the line.
inline void skip_line_pieces(unsigned char* buffer, std::size_t capacity, LinePiece& piece) {
    while (!piece.complete && read_text_line(buffer, capacity, &piece) != nullptr) {
    }
}

// Writes the line up to its first NUL, then a line end, reading its further
// pieces into the same buffer. Each piece's text passes through
// `transform(text, count)` before it is written.
template <typename Transform>
void write_line_pieces(unsigned char* buffer, std::size_t capacity, LinePiece& piece,
                       Transform&& transform) {
    bool text_ended = false;
    for (;;) {
        if (!text_ended) {
            const std::size_t n = std::strlen(reinterpret_cast<const char*>(buffer));
            text_ended = n < piece.length;
            transform(buffer, n);
            write_text_bytes(buffer, n);
        }
        if (piece.complete || read_text_line(buffer, capacity, &piece) == nullptr) {
            write_text_byte('\n');
            return;
        }
    }
}
