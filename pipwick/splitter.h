// Pipwick's line loop: text passes through until a ruler line ("@..."),
// whose commas mark where the columns of the records after it begin. Each
// record's lead field is written at once, centred; a print line ("#...")
// writes every further column of the held records as a block of centred lines.
#pragma once

#include <cstddef>

#include "record_store.h"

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
    std::size_t column_count;      // commas in the ruler line
    std::size_t* column_pos;       // the commas' indexes, then the ruler's length
    std::ptrdiff_t* column_pad;    // the pad of each column
    std::size_t table_size;        // entries of column_pos and column_pad
};

struct LineBuffer {
    unsigned char* bytes;
    std::size_t size;
    std::size_t length;  // bytes of text, up to the first NUL
};

struct Splitter {
    ColumnState columns;
    RecordStore store;
    LineBuffer line;
};

Splitter new_splitter(RecordStore store);

// Handles standard input line by line up to its end.
void process_lines(Splitter& s);

// The handlers of a ruler line, a record and a print line, given the whole line.
void start_ruler(Splitter& s, const LineBuffer& line);
void take_record(Splitter& s, const LineBuffer& line);
void write_column_blocks(const Splitter& s);
