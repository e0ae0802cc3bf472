// The two conversions, each a state machine fed the input a block at a
// time, with a tight loop for the common bytes (runs of single bytes, and
// of double-byte characters) and a byte at a time for the rest.
//
// PC to host: every CR dropped, the first Ctrl-Z ends a file, a line feed
// ends a record; double-byte runs between SO and SI, closed at each record's
// end. Host to PC: records found by their line ends, their length or their
// descriptor words; SO and SI dropped (or made the reserved byte); CR LF
// behind each record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_io.h"
#include "map_file.h"
#include "options.h"
#include "problems.h"

// Fast tables: a code for each byte or pair that needs no thought, and
// SLOW where the byte-at-a-time path decides.
constexpr std::uint16_t SLOW = 0xFFFF;

struct Tables {
    std::uint16_t single[256];
    std::uint16_t* pairs;  // 65536, by lead << 8 | second
    // The way back's window kernel: pairs as in `pairs`, and below 0x100 the
    // single bytes of the single shift state (SO and SI: what --reserved
    // makes them), in one table; no pair's lead is below 0x40.
    std::uint16_t* chars;
    bool plain;  // every byte by the byte-at-a-time path, the one the tight loops are held to
};

// Fills the tables for the settings' direction (pairs and chars: 65536
// entries each; chars only for the way back).
void make_tables(const Settings& s, const CodeMap* map, Tables& t);

struct ToHost {
    const Settings* s;
    const Tables* tables;
    const CodeMap* map;
    Output* out;
    Report* report;
    const char* file;
    unsigned long long line;
    unsigned long long column;  // of the next character, from 1
    unsigned long long lead_column;
    int pending_lead;    // a lead byte waiting for its second, or -1
    bool in_double;      // the host side is shifted out
    bool run_open;       // --reserved: inside a double-byte run of the text
    bool last_free;      // --reserved: the byte in front is a reserved byte, free to be an SO
    bool owes_line_end;  // the last record ended with its file, without a line feed
    bool ended;          // a Ctrl-Z ended the file
    bool cut;            // --truncate: the record is full, the rest of it is passed over
};

struct ToPc {
    const Settings* s;
    const Tables* tables;
    Output* out;
    Report* report;
    const char* file;
    unsigned long long record;        // from 1
    unsigned long long position;      // of the next byte in the file
    unsigned long long record_start;  // where the record's data starts in the file
    std::size_t keep;  // output bytes of the record that trailing padding never reaches
    std::size_t remaining;  // fixed and RDW records: data bytes left in the record
    unsigned long long pending_offset;
    int pending;       // a double-byte code's first byte, or -1
    bool pending_cr;   // --line-end=crlf: a 0x0D that may begin the line end
    bool in_double;
    bool in_header;    // RDW: reading a descriptor word
    int header_count;
    unsigned char header[4];
    bool broken;       // a bad descriptor word: the rest of the file is not read
    bool owes_line_end;
    std::size_t target;  // whose window kernel runs; TARGET_COUNT: the run's, asked at the first input
};

// The byte that ends a line record on the host (0x25, or 0x15 for
// --line-end=nl), or NO_LINE_END: --line-end=none, fixed and RDW records.
constexpr unsigned NO_LINE_END = 0x100;
inline unsigned line_end_byte(const Settings& s) {
    if (s.records != Records::lines || s.line_end == LineEnd::none) {
        return NO_LINE_END;
    }
    return s.line_end == LineEnd::nl ? 0x15 : 0x25;
}

// Hands `convert_piece` the input a CHUNK at a time, each behind room for
// the most output a CHUNK makes, until the input ends, `stopped` becomes
// true or the output has no room left (a failed write stopped it).
template <typename State>
void convert_in_chunks(State& t, const unsigned char* bytes, std::size_t size, const bool& stopped,
                       void (*convert_piece)(State&, const unsigned char*, const unsigned char*)) {
    const unsigned char* const end = bytes + size;
    while (bytes < end && !stopped) {
        const std::size_t left = static_cast<std::size_t>(end - bytes);
        const std::size_t piece = left < CHUNK ? left : CHUNK;
        if (!make_room(*t.out, CHUNK_ROOM)) {
            return;
        }
        convert_piece(t, bytes, bytes + piece);
        bytes += piece;
    }
}

void start_to_host(ToHost& t);
void begin_file(ToHost& t, const char* name);
void convert_to_host(ToHost& t, const unsigned char* bytes, std::size_t size);
void end_file(ToHost& t);
void finish_to_host(ToHost& t);

void start_to_pc(ToPc& t);
void begin_file(ToPc& t, const char* name);
void convert_to_pc(ToPc& t, const unsigned char* bytes, std::size_t size);
void end_file(ToPc& t);
void finish_to_pc(ToPc& t);
