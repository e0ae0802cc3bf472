// hostcode's input and output over the platform seam: input read in large
// requests, and output held back a whole record at a time, so that a run
// that meets a problem puts out exactly the records in front of it.
#pragma once

#include <cstddef>

#include "platform.h"

// Each read request asks for this much; the converters take it in pieces of
// CHUNK bytes.
constexpr std::size_t READ_REQUEST = 256 * 1024;
constexpr std::size_t CHUNK = 64 * 1024;

// The most output a CHUNK of input can make, whatever the direction and
// record form (a line feed alone makes a four-byte record descriptor word);
// the converters ask for this room in front of each piece.
constexpr std::size_t CHUNK_ROOM = 5 * CHUNK + 64;

// The output held: the records not yet written.
constexpr std::size_t HOLD = 2 * 1024 * 1024;
static_assert(HOLD > 4 * CHUNK_ROOM);

// A record whose bytes fill the hold: a line record is written in part (it
// keeps the last TAIL bytes, which a converter may still change); a fixed
// or RDW record, too long already, keeps only its first KEPT bytes.
constexpr std::size_t TAIL = 8;
constexpr std::size_t KEPT = 40000;
static_assert(KEPT > 32760 + 8);

struct InputFile {
    int handle;
    const char* name;  // as the messages show it: "-" for standard input
    unsigned char* buffer;  // READ_REQUEST bytes
    bool failed;
    int error;
};

// One read request; the bytes read (0 at end of file or on a failure, which
// is marked on `in`).
std::size_t read_block(const Platform& platform, InputFile& in);

struct Output {
    const Platform* platform;
    int handle;
    unsigned char* buffer;  // HOLD bytes
    std::size_t used;       // bytes held
    std::size_t committed;  // bytes of whole records among them
    std::size_t record;     // where the record being made starts (behind its descriptor word)
    std::size_t dropped;    // bytes of that record not kept (fixed and RDW records)
    bool stopped;    // a problem was met: no more records are kept
    bool discard;    // nothing is written (--check)
    bool kept_tail;  // fixed and RDW records: keep the record's front, not its tail
    bool partly_written;  // the record being made was written in part
    bool failed;     // a write request failed
    int error;
};

// Room for `size` more bytes in the hold, made by writing out the whole
// records held (or dropping them, when nothing is written); see TAIL and KEPT
// for a record that fills it. False after a failed write.
bool make_room(Output& out, std::size_t size);

// The record being made is whole: kept, or thrown away once the run has
// stopped. The next one starts behind it.
void commit_record(Output& out);

// Writes out the whole records held; false after a failed write.
bool write_committed(Output& out);

// Messages on standard error, collected and written in blocks.
struct Messages {
    const Platform* platform;
    char buffer[4096];
    std::size_t used;
    bool failed;
};

void message_text(Messages& m, const char* text, std::size_t size);
void message_text(Messages& m, const char* text);
void message_number(Messages& m, unsigned long long n);
void flush_messages(Messages& m);
