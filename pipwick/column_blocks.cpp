#include "column_blocks.h"

#include <cstdio>
#include <cstring>

#include "line_pieces.h"
#include "memory.h"
#include "pass_through.h"
#include "sjis.h"
#include "text_stream.h"

namespace {

constexpr std::size_t FIRST_COLUMN_TABLE = 16;

constexpr unsigned char SPACES[64] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
};

// Writes `pad` spaces, the bytes [begin, end) of a text of `length` bytes
// (cut at its end), and a line end.
void write_field_line(std::ptrdiff_t pad, const unsigned char* text, std::size_t length,
                      std::size_t begin, std::size_t end) {
    for (std::ptrdiff_t left = pad; left > 0;) {
        const std::size_t n = left < 64 ? static_cast<std::size_t>(left) : 64;
        write_text_bytes(SPACES, n);
        left -= static_cast<std::ptrdiff_t>(n);
    }
    end = end < length ? end : length;
    if (begin < end) {
        write_text_bytes(text + begin, end - begin);
    }
    write_text_byte('\n');
}

void write_empty_line() {
    write_text_byte('\n');
}

// Reads the rest of the line whose first piece is in `line`, growing the
// buffer as its text needs (grown_size); behind a NUL the line is read past
// in fixed memory.
void read_whole_line(LineBuffer& line, LinePiece piece) {
    std::size_t stored = piece.length;
    line.length = std::strlen(reinterpret_cast<const char*>(line.bytes));
    while (!piece.complete) {
        if (line.length < stored) {
            unsigned char scratch[256];
            skip_line_pieces(scratch, sizeof scratch, piece);
            break;
        }
        if (line.size - stored < 2) {
            const std::size_t size = grown_size(line.size, stored + 2);
            line.bytes = static_cast<unsigned char*>(grow_or_end(line.bytes, size));
            line.size = size;
        }
        if (read_text_line(line.bytes + stored, line.size - stored, &piece) == nullptr) {
            break;
        }
        stored += piece.length;
        line.length = stored - piece.length +
                      std::strlen(reinterpret_cast<const char*>(line.bytes + stored - piece.length));
    }
}

void add_column(ColumnState& c, std::size_t position) {
    if (c.column_count + 1 == c.table_size) {
        const std::size_t grown = c.table_size * 2;
        c.column_pos = static_cast<std::size_t*>(grow_or_end(c.column_pos, grown * sizeof(std::size_t)));
        c.table_size = grown;
    }
    c.column_pos[c.column_count++] = position;
}

// The first comma of the ruler that falls on a double-byte character of a
// record's `length` bytes of text, on its lead byte or on its second: its
// number, or column_count when none does. The pairs are the text's from its
// first byte on; a lead byte that ends the text has no second byte there.
//
// A byte behind one that has no lead byte's value begins a character, so
// the pairs in front of a comma are read back only to there: the bytes from
// it up to the comma all have a lead byte's value and pair off from it. A
// comma that falls on a single byte is such a byte for the next comma.
std::size_t comma_on_double_byte(const ColumnState& c, const unsigned char* text, std::size_t length) {
    std::size_t from = 0;  // a character begins here
    for (std::size_t k = 0; k < c.column_count && c.column_pos[k] < length; ++k) {
        const std::size_t at = c.column_pos[k];
        std::size_t start = at;
        while (start > from && is_sjis_lead(text[start - 1])) {
            --start;
        }
        if ((at - start) % 2 != 0 || is_sjis_lead(text[at])) {
            return k;
        }
        from = at + 1;
    }
    return c.column_count;
}

void warn_of_split_character(const Splitter& s, std::size_t k) {
    char message[96];
    std::snprintf(message, sizeof message, "line %zu, column %zu: a ruler comma falls on a double-byte character",
                  s.line_number, s.columns.column_pos[k] + 1);
    write_message(message);
}

}  // namespace

Splitter new_splitter(RecordStore store) {
    Splitter s{};
    s.store = store;
    s.line.size = LINE_BUFFER_SIZE;
    s.line.bytes = static_cast<unsigned char*>(allocate_or_end(LINE_BUFFER_SIZE));
    s.columns.table_size = FIRST_COLUMN_TABLE;
    s.columns.column_pos =
        static_cast<std::size_t*>(allocate_or_end(FIRST_COLUMN_TABLE * sizeof(std::size_t)));
    s.columns.column_pos[0] = 0;
    return s;
}

void start_ruler(Splitter& s, LineBuffer& line, LinePiece piece) {
    ColumnState& c = s.columns;
    c.ruler_mode = true;
    c.warned = false;
    c.column_count = 0;
    clear(s.store);
    write_empty_line();
    // The ruler's text ends at its first NUL; the rest of the line is read past.
    std::size_t offset = 0;
    for (;;) {
        const std::size_t n = std::strlen(reinterpret_cast<const char*>(line.bytes));
        for (std::size_t i = 0; i < n; ++i) {
            if (line.bytes[i] == ',') {
                add_column(c, offset + i);
            }
        }
        offset += n;
        if (n < piece.length) {
            skip_line_pieces(line.bytes, line.size, piece);
            break;
        }
        if (piece.complete || read_text_line(line.bytes, line.size, &piece) == nullptr) {
            break;
        }
    }
    c.column_pos[c.column_count] = offset;
}

void take_record(Splitter& s, const LineBuffer& line, LinePiece piece) {
    // The first piece moves to the slot's block, where the rest is read.
    RecordSlot& slot = next_slot(s.store);
    LineBuffer record{slot.block, slot.size, 0};
    const std::size_t first = piece.length + 1;
    if (record.size < first) {
        record.size = grown_size(record.size, first);
        record.bytes = static_cast<unsigned char*>(grow_or_end(record.bytes, record.size));
        slot.block = record.bytes;
        slot.size = record.size;
    }
    std::memcpy(record.bytes, line.bytes, piece.length + 1);
    read_whole_line(record, piece);
    ColumnState& c = s.columns;
    if (!c.warned) {
        const std::size_t k = comma_on_double_byte(c, record.bytes, record.length);
        if (k < c.column_count) {
            c.warned = true;
            warn_of_split_character(s, k);
        }
    }
    const std::size_t lead_width = c.column_pos[0];
    write_field_line(pad_for_width(static_cast<std::ptrdiff_t>(lead_width)), record.bytes, record.length, 0,
                     lead_width);
    hold_next(s.store, record.bytes, record.size, record.length);
}

void write_column_blocks(const Splitter& s) {
    const ColumnState& c = s.columns;
    write_empty_line();
    for (std::size_t k = 0; k < c.column_count; ++k) {
        for (std::size_t i = 0; i < s.store.held_count; ++i) {
            const RecordSlot& record = record_at(s.store, i);
            write_field_line(column_pad(c, k), record.block, record.length, c.column_pos[k] + 1,
                             c.column_pos[k + 1]);
        }
        write_empty_line();
    }
}

void process_lines(Splitter& s) {
    LineBuffer& line = s.line;
    LinePiece piece{};
    for (;;) {
        // A terminal gets each line when it is complete: the block pass
        // would show it the start of a line that has not all come.
        if (!s.columns.ruler_mode && !output_is_device()) {
            const PassedText passed = pass_plain_text();
            s.line_number += passed.lines;
            if (passed.inside_line) {
                // The rest of a line already begun: pass-through text, whatever its first byte.
                ++s.line_number;
                if (read_text_line(line.bytes, line.size, &piece) == nullptr) {
                    write_empty_line();
                    break;
                }
                write_line_pieces(line.bytes, line.size, piece, [](unsigned char*, std::size_t) {});
                continue;
            }
        }
        if (read_text_line(line.bytes, line.size, &piece) == nullptr) {
            break;
        }
        ++s.line_number;
        const unsigned char first = line.bytes[0];
        if (first == '@') {
            start_ruler(s, line, piece);
        } else if (first == '#') {
            skip_line_pieces(line.bytes, line.size, piece);
            s.columns.ruler_mode = false;
            write_column_blocks(s);
        } else if (!s.columns.ruler_mode) {
            write_line_pieces(line.bytes, line.size, piece, [](unsigned char*, std::size_t) {});
        } else {
            take_record(s, line, piece);
        }
    }
}
