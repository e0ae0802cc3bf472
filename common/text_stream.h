// DOS text on the three standard streams: every CR of the input dropped, the
// first Ctrl-Z (0x1A) ends the input, every line feed written as CR LF.
// Standard input is read in 1024-byte requests; standard output and standard
// error are written in 1024-byte blocks, or byte by byte to a character device
// other than the null device.
#pragma once

#include <cstddef>

#include "platform.h"

constexpr std::size_t STREAM_BLOCK = 1024;

// The most input the layer holds at once. From a regular file, whose reads
// never wait, the blocks behind a full one are read at once, up to this many
// bytes, so that a block filter takes them in one span; from anything else a
// span is what one request returned.
constexpr std::size_t INPUT_SPAN = 16 * STREAM_BLOCK;
static_assert(INPUT_SPAN % STREAM_BLOCK == 0);

// Standard output's buffer: the 1024-byte block being filled moves through
// it, so that a block filter can build its output in place (output_room)
// and the blocks still go out 1024 bytes at a time.
constexpr std::size_t OUTPUT_ARENA = 64 * STREAM_BLOCK;
static_assert(OUTPUT_ARENA % STREAM_BLOCK == 0, "the block moves through the buffer by whole blocks");

// What read_text_line stored: the bytes in front of the line feed (the NUL
// behind them not counted), and whether the line ended there. A line longer
// than the capacity comes in pieces, each but the last with `complete` false.
struct LinePiece {
    std::size_t length;
    bool complete;
};

// Sets up the streams; the tool's name heads every message of the layer.
void init_text_streams(const char* tool_name, const Platform& platform = host_platform());

// When standard input and standard output are the same file and input is
// not at its end, writes "<Tool> : input file is output file" and ends the
// run with status 1 before anything is read or written. Every run makes
// this check before it reads or writes, but one that only answers --help
// or --version: that reads nothing and writes only its text.
void refuse_input_as_output();

// Writes "<Tool> : <what>" and a line end on standard error at once, not
// held for the end of the run; the run goes on.
void write_message(const char* what);

// The next byte of standard input (0 to 255), or -1 at end of input.
inline int read_text_byte();

// Reads the next line into `buffer` (capacity at least 2), NUL-terminated;
// null at end of input. See LinePiece for lines that do not fit.
unsigned char* read_text_line(unsigned char* buffer, std::size_t capacity,
                              LinePiece* piece = nullptr);

// Writes one byte to standard output; the byte. A failed write on standard
// output does not return: it ends the run as end_run says.
inline int write_text_byte(int b);

// Writes `count` bytes as write_text_byte does; 0.
int write_text_bytes(const unsigned char* bytes, std::size_t count);

// Writes a NUL-terminated text and a line end; 0.
int write_text_line(const unsigned char* text);

// Writes a NUL-terminated message on standard error; its length, or -1 when
// a write there failed (the run goes on).
int write_error_text(const char* text);

// A note on standard error: a line that tells the user something about a
// run that goes on as it would without it. start_note writes "<Tool> : ",
// the caller the note's text with write_error_text, and end_note the line
// end, sending the line at once, however long. A failure writing a note
// (standard error closed or full) leaves the run's status as it was; every
// other failure on standard error gives status 1 at end_run.
void start_note();
void end_note();

// Writes out and closes standard output, gives back standard input's
// read-ahead, reports a failed read or write, writes out and closes standard
// error, and ends the process with the status's low eight bits (1 after a
// reported failure). The first write request on standard output that fails
// ends the run the same way at once, with status 1: what was written before
// it stays, and nothing more is written there.
[[noreturn]] void end_run(int status);

// Whether standard output is a character device (a terminal) other than the
// null device, which gets its bytes one at a time.
bool output_is_device();

// Whether `name` names an existing file (not a folder), through the run's
// platform.
bool names_file(const char* name);

// Memory through the run's platform; null when there is none.
void* take_memory(std::size_t size);
// Grows a block of take_memory's (or takes one for null); null when memory
// runs out, the block then unchanged.
void* grow_memory(void* block, std::size_t size);

// Block access for filters that work through standard input a buffer at a
// time: the raw bytes (CRs and 0x1A not yet acted on) and bulk output. They
// share the streams, buffers and marks of the operations above.

struct ByteSpan {
    const unsigned char* data;
    std::size_t size;
};

// The bytes of standard input read ahead and not yet delivered, reading the
// next block when none are left; empty at end of input.
ByteSpan peek_input();

// Takes the first `count` bytes of the span as delivered.
void consume_input(std::size_t count);

// Takes the first `count` bytes as delivered, the last of them a 0x1A: the
// input ends there, and what follows it is given back at end_run.
void end_input_after(std::size_t count);

// Puts `count` bytes out on standard output untranslated, as so many single
// bytes would go; 0.
int put_output_bytes(const unsigned char* bytes, std::size_t count);

// Room for `size` bytes (at most OUTPUT_ARENA - STREAM_BLOCK) at the end of
// standard output's buffer, where a filter may build its output in place
// and put it out with commit_output; null when standard output has no
// buffer (a device, or no memory for one).
unsigned char* output_room(std::size_t size);

// Puts out the first `count` bytes of the room output_room gave, as
// put_output_bytes would put them.
void commit_output(std::size_t count);

namespace detail {

struct InputStream {
    unsigned char* buffer;
    std::size_t position;    // next byte to deliver
    std::size_t filled;      // bytes in the buffer
    std::size_t behind_end;  // bytes read ahead behind the 0x1A that ended the input
    bool started;            // the buffer has been asked for
    bool read_ahead;         // regular file: blocks are read ahead, up to INPUT_SPAN
    bool end_ahead;          // a read ahead met the end or failed: the next fill ends the input
    bool failed_ahead;       // that read failed: reported only when the next fill would have made it
    int error_ahead;
    bool ended;
    bool failed;
    int error;
};

struct OutputStream {
    int handle;
    bool written;  // a write request was made
    unsigned char* buffer;  // the block being filled, within [base, base + capacity)
    std::size_t count;  // bytes collected
    std::size_t room;   // STREAM_BLOCK while a buffer is held, else 0
    unsigned char* base;
    std::size_t capacity;  // of the buffer held, or wanted
    bool device;        // a character device, as found at the start
    bool buffered;      // a buffer is wanted (not a device, and one could be had)
    bool started;
    bool failed;
    int error;
};

extern constinit InputStream input;
extern constinit OutputStream output;

int read_byte_slow();
int put_byte_slow(OutputStream& out, unsigned char b);

inline int put_byte(OutputStream& out, unsigned char b) {
    if (out.count < out.room) {
        out.buffer[out.count++] = b;
        return b;
    }
    return put_byte_slow(out, b);
}

}  // namespace detail

inline int read_text_byte() {
    detail::InputStream& in = detail::input;
    if (in.position < in.filled) {
        const unsigned char b = in.buffer[in.position];
        if (b != 0x0D && b != 0x1A) {
            ++in.position;
            return b;
        }
    }
    return detail::read_byte_slow();
}

inline int write_text_byte(int b) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte == '\n') {
        detail::put_byte(detail::output, '\r');
    }
    return detail::put_byte(detail::output, byte);
}
