// Pipwick's line loop: text passes through until a ruler line ("@..."),
// whose commas mark where the columns of the records after it begin. Each
// record's lead field is written at once, centred; a print line ("#...")
// writes every further column of the held records as a block of centred lines.
// A ruler comma that falls on a double-byte character of a record splits it
// between two fields: the first such record behind a ruler gets one warning
// on standard error, and the output stays as the rules make it.
#pragma once

#include <cstddef>

#include "record_store.h"
#include "text_stream.h"

constexpr std::ptrdiff_t PAGE_WIDTH = 136;
constexpr std::size_t LINE_BUFFER_SIZE = 4098;

// Spaces in front of a field of width w, centred on the page; none when 0 or below.
constexpr std::ptrdiff_t pad_for_width(std::ptrdiff_t w) {
    return (PAGE_WIDTH - w) / 2;
}

static_assert(pad_for_width(4) == 66 && pad_for_width(5) == 65 && pad_for_width(1) == 67);
static_assert(pad_for_width(137) == 0 && pad_for_width(138) == -1 && pad_for_width(4097) == -1980);

struct ColumnState {
    bool ruler_mode;
    bool warned;               // a record behind this ruler had a comma on a double-byte character
    std::size_t column_count;  // commas in the ruler line
    std::size_t* column_pos;   // the commas' indexes, then the ruler's length
    std::size_t table_size;    // entries of column_pos
};

// The pad of column k: its width counts from its comma to the next comma or
// the ruler's end.
inline std::ptrdiff_t column_pad(const ColumnState& c, std::size_t k) {
    return pad_for_width(static_cast<std::ptrdiff_t>(c.column_pos[k + 1] - c.column_pos[k]));
}

// A line's text up to its first NUL; the rest of the line is never stored.
struct LineBuffer {
    unsigned char* bytes;
    std::size_t size;
    std::size_t length;  // bytes of text, up to the first NUL
};

struct Splitter {
    ColumnState columns;
    RecordStore store;
    LineBuffer line;
    std::size_t line_number;  // of the input line in hand, from 1
};

Splitter new_splitter(RecordStore store);

// Handles standard input line by line up to its end.
void process_lines(Splitter& s);

// The handlers of a ruler line, a record and a print line. A ruler or a
// record is given as its first piece in `line`. The ruler is read on in that
// buffer, so it takes no memory for its text; a record is read on in its
// slot's block, so it takes its own size once.
void start_ruler(Splitter& s, LineBuffer& line, LinePiece piece);
void take_record(Splitter& s, const LineBuffer& line, LinePiece piece);
void write_column_blocks(const Splitter& s);
