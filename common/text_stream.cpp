#include "text_stream.h"

#include <cstring>

#include "byte_search.h"

namespace detail {
constinit InputStream input{};
constinit OutputStream output{};
}  // namespace detail

namespace {

using detail::InputStream;
using detail::OutputStream;

constinit const Platform* platform = nullptr;
constinit const char* tool = "";
constinit OutputStream error_out{};
// The one-byte buffer of standard input when its buffer cannot be had.
constinit unsigned char single_byte[1];

OutputStream new_output(int handle, std::size_t capacity) {
    OutputStream out{};
    out.handle = handle;
    out.capacity = capacity;
    // The null device takes blocks, as a file does: nothing shows there.
    out.device = platform->is_character_device(handle) && !platform->is_null_device(handle);
    out.buffered = !out.device;
    return out;
}

[[noreturn]] void stop_run(int status);

// What write_all does after its first request, `t`, has not written all
// `size` bytes.
std::size_t write_rest(OutputStream& out, const unsigned char* bytes, std::size_t size, Transfer t) {
    std::size_t written = 0;
    for (;;) {
        if (t.outcome == Outcome::would_block) {
            platform->wait_ready(out.handle, true);
        } else if (t.outcome == Outcome::failed || (t.outcome == Outcome::done && t.count == 0)) {
            if (!out.failed) {
                out.failed = true;
                out.error = t.outcome == Outcome::failed ? t.error : 0;
            }
            if (out.handle == OUTPUT_HANDLE) {
                stop_run(1);
            }
            break;
        } else if (t.outcome == Outcome::done) {
            written += t.count;
        }
        if (written >= size) {
            break;
        }
        t = platform->write(out.handle, bytes + written, size - written);
    }
    return written;
}

// Writes all `size` bytes, going on after interruptions, waits and partial
// writes. A failed request on standard output ends the run at once (nothing
// more is written there); on standard error it marks the stream, and the
// number written is short.
std::size_t write_all(OutputStream& out, const unsigned char* bytes, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    out.written = true;
    const Transfer t = platform->write(out.handle, bytes, size);
    if (t.outcome == Outcome::done && t.count == size) [[likely]] {
        return size;
    }
    return write_rest(out, bytes, size, t);
}

void flush(OutputStream& out) {
    if (out.count > 0) {
        const std::size_t n = out.count;
        out.count = 0;
        write_all(out, out.buffer, n);
    }
}

// Closes an output stream whose buffer is written out; a failure there is a
// failed write.
void close_output(OutputStream& out) {
    const int error = platform->close(out.handle, out.written);
    if (error != 0 && !out.failed) {
        out.failed = true;
        out.error = error;
    }
}

// One read request into the input buffer, and from a regular file the
// requests for the blocks behind a full one; false at end of file or on a
// failure. A read ahead that fails counts only when the bytes in front of it
// are all taken and the tool asks for more, where it would have made that
// request itself: behind a Ctrl-Z, or in a run that ends early, it is no
// failure, as from a pipe.
bool fill_input(InputStream& in) {
    if (!in.started) {
        in.started = true;
        in.read_ahead = platform->is_regular_file(INPUT_HANDLE);
        in.buffer = static_cast<unsigned char*>(platform->allocate(in.read_ahead ? INPUT_SPAN : STREAM_BLOCK));
        if (in.buffer == nullptr) {
            in.buffer = single_byte;
            in.read_ahead = false;
        }
    }
    in.position = 0;
    in.filled = 0;
    if (in.end_ahead) {
        in.ended = true;
        in.failed = in.failed_ahead;
        in.error = in.error_ahead;
        return false;
    }
    const std::size_t request = in.buffer == single_byte ? 1 : STREAM_BLOCK;
    Transfer t;
    for (;;) {
        t = platform->read(INPUT_HANDLE, in.buffer, request);
        if (t.outcome == Outcome::would_block) {
            platform->wait_ready(INPUT_HANDLE, false);
        } else if (t.outcome != Outcome::interrupted) {
            break;
        }
    }
    if (t.outcome == Outcome::failed) {
        in.failed = true;
        in.error = t.error;
    }
    if (t.outcome != Outcome::done || t.count == 0) {
        in.ended = true;
        return false;
    }
    in.filled = t.count < request ? t.count : request;
    if (in.read_ahead) {
        // The stream's state in locals across the requests.
        unsigned char* const buffer = in.buffer;
        std::size_t filled = in.filled;
        for (std::size_t last = filled; last == STREAM_BLOCK && filled < INPUT_SPAN;) {
            t = platform->read(INPUT_HANDLE, buffer + filled, STREAM_BLOCK);
            if (t.outcome == Outcome::interrupted) {
                continue;
            }
            if (t.outcome == Outcome::done && t.count > 0) {
                last = t.count < STREAM_BLOCK ? t.count : STREAM_BLOCK;
                filled += last;
                continue;
            }
            if (t.outcome == Outcome::failed) {
                in.failed_ahead = true;
                in.error_ahead = t.error;
            }
            // A request that would wait is made again, and waited for, at
            // the next fill.
            in.end_ahead = t.outcome == Outcome::failed || t.outcome == Outcome::done;
            break;
        }
        in.filled = filled;
    }
    return true;
}

void append(char* message, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(message);
    std::size_t n = std::strlen(text);
    if (n > size - 1 - used) {
        n = size - 1 - used;
    }
    std::memcpy(message + used, text, n);
    message[used + n] = '\0';
}

// Writes "<Tool> : <what>[: <reason>]" and a line end on standard error; a
// long text is cut, its line end never.
void report(const char* what, int error) {
    char message[256] = "";
    constexpr std::size_t TEXT_ROOM = sizeof message - 1;  // the line feed's place kept
    append(message, TEXT_ROOM, tool);
    append(message, TEXT_ROOM, " : ");
    append(message, TEXT_ROOM, what);
    if (error != 0) {
        append(message, TEXT_ROOM, ": ");
        append(message, TEXT_ROOM, platform->describe_error(error));
    }
    append(message, sizeof message, "\n");
    write_error_text(message);
}

// The end of every run, once standard output is written out and closed (or
// has failed): standard input's read-ahead given back, the failures
// reported, standard error written out and closed, and the process ended.
void stop_run(int status) {
    // After a failed write nothing is given back: standard input stays
    // where reading stopped, which is no place to go on from, on every path.
    InputStream& in = detail::input;
    const std::size_t held = in.filled - in.position + in.behind_end;
    if (held > 0 && !detail::output.failed) {
        in.filled = in.position;
        in.behind_end = 0;
        platform->move_back(INPUT_HANDLE, held);
    }
    if (in.failed) {
        report("read error", in.error);
        status = 1;
    }
    if (detail::output.failed) {
        report("write error", detail::output.error);
        status = 1;
    }
    flush(error_out);
    close_output(error_out);
    if (error_out.failed) {
        status = 1;
    }
    platform->exit(status & 0xFF);
    // A platform's exit does not come back; should one, the run still ends here.
    __builtin_trap();
}

}  // namespace

void init_text_streams(const char* tool_name, const Platform& p) {
    platform = &p;
    tool = tool_name;
    detail::input = InputStream{};
    detail::output = new_output(OUTPUT_HANDLE, OUTPUT_ARENA);
    error_out = new_output(ERROR_HANDLE, STREAM_BLOCK);
    platform->catch_interrupt();
}

void refuse_input_as_output() {
    if (platform->input_is_output()) {
        report("input file is output file", 0);
        stop_run(1);
    }
}

void write_message(const char* what) {
    report(what, 0);
    flush(error_out);
}

namespace {

// Standard error as it stood before the note began.
constinit bool failed_before_note = false;
constinit bool written_before_note = false;

}  // namespace

void start_note() {
    flush(error_out);
    failed_before_note = error_out.failed;
    written_before_note = error_out.written;
    write_error_text(tool);
    write_error_text(" : ");
}

void end_note() {
    write_error_text("\n");
    flush(error_out);
    if (error_out.failed && !failed_before_note) {
        // Nothing else has failed there: the close finds what it would have
        // found without the note.
        error_out.failed = false;
        error_out.error = 0;
        error_out.written = written_before_note;
    }
}

bool output_is_device() {
    return detail::output.device;
}

bool names_file(const char* name) {
    return platform->names_file(name);
}

void* take_memory(std::size_t size) {
    return platform->allocate(size);
}

void* grow_memory(void* block, std::size_t size) {
    return block == nullptr ? platform->allocate(size) : platform->reallocate(block, size);
}

int detail::read_byte_slow() {
    InputStream& in = input;
    for (;;) {
        if (in.ended) {
            return -1;
        }
        if (in.position == in.filled && !fill_input(in)) {
            return -1;
        }
        const unsigned char b = in.buffer[in.position++];
        if (b == 0x0D) {
            continue;
        }
        if (b == 0x1A) {
            in.ended = true;
            in.behind_end = in.filled - in.position;
            in.filled = in.position;
            return -1;
        }
        return b;
    }
}

namespace {

// The first transfer: the buffer taken, when one is wanted.
void start_output(OutputStream& out) {
    out.started = true;
    if (out.buffered) {
        out.base = static_cast<unsigned char*>(platform->allocate(out.capacity));
        out.buffered = out.base != nullptr;
    }
    if (out.buffered) {
        out.buffer = out.base;
        out.room = STREAM_BLOCK;
    }
}

}  // namespace

int detail::put_byte_slow(OutputStream& out, unsigned char b) {
    if (!out.started) {
        start_output(out);
        if (out.buffered) {
            out.buffer[out.count++] = b;
            return b;
        }
    }
    if (!out.buffered) {
        return write_all(out, &b, 1) == 1 ? b : -1;
    }
    // The buffer is full: write it out first. A failure on standard output
    // does not come back; on standard error the buffer and this byte are lost.
    const std::size_t n = out.count;
    out.count = 0;
    if (write_all(out, out.buffer, n) != n) {
        return -1;
    }
    out.buffer[out.count++] = b;
    return b;
}

ByteSpan peek_input() {
    InputStream& in = detail::input;
    if (in.position == in.filled && (in.ended || !fill_input(in))) {
        return {nullptr, 0};
    }
    return {in.buffer + in.position, in.filled - in.position};
}

void consume_input(std::size_t count) {
    detail::input.position += count;
}

void end_input_after(std::size_t count) {
    InputStream& in = detail::input;
    in.position += count;
    in.ended = true;
    in.behind_end = in.filled - in.position;
    in.filled = in.position;
}

int put_output_bytes(const unsigned char* bytes, std::size_t count) {
    OutputStream& out = detail::output;
    while (count > 0) {
        if (out.count < out.room) {
            std::size_t n = out.room - out.count;
            n = n < count ? n : count;
            std::memcpy(out.buffer + out.count, bytes, n);
            out.count += n;
            bytes += n;
            count -= n;
        } else {
            // The first transfer, a full buffer, or an unbuffered stream.
            detail::put_byte_slow(out, *bytes);
            ++bytes;
            --count;
        }
    }
    return 0;
}

unsigned char* output_room(std::size_t size) {
    OutputStream& out = detail::output;
    if (!out.started) {
        start_output(out);
    }
    if (!out.buffered) {
        return nullptr;
    }
    if (out.buffer + out.count + size > out.base + out.capacity) {
        std::memmove(out.base, out.buffer, out.count);
        out.buffer = out.base;
    }
    return out.buffer + out.count;
}

void commit_output(std::size_t count) {
    OutputStream& out = detail::output;
    // A block goes out when the byte after it comes, as put_byte sends it. A
    // failed write ends the run in write_all, which reads neither of these.
    unsigned char* buffer = out.buffer;
    std::size_t pending = out.count + count;
    while (pending > STREAM_BLOCK) {
        write_all(out, buffer, STREAM_BLOCK);
        buffer += STREAM_BLOCK;
        pending -= STREAM_BLOCK;
    }
    out.buffer = buffer;
    out.count = pending;
    // The block stays a whole STREAM_BLOCK from the buffer's end for
    // put_byte: it moves by whole blocks from the start of the buffer, which
    // holds a whole number of them.
}

unsigned char* read_text_line(unsigned char* buffer, std::size_t capacity, LinePiece* piece) {
    std::size_t n = 0;
    bool received = false;
    bool complete = false;
    // Whole stretches of the input buffer up to the next CR, LF or 0x1A.
    while (n + 1 < capacity) {
        const ByteSpan span = peek_input();
        if (span.size == 0) {
            complete = true;
            break;
        }
        const std::size_t room = capacity - 1 - n;
        const std::size_t limit = span.size < room ? span.size : room;
        const std::size_t j = find_first_of3(span.data, limit, '\r', '\n', 0x1A);
        std::memcpy(buffer + n, span.data, j);
        n += j;
        received = received || j > 0;
        if (j == limit) {
            consume_input(j);
            continue;
        }
        if (span.data[j] == '\r') {
            consume_input(j + 1);
            continue;
        }
        if (span.data[j] == '\n') {
            consume_input(j + 1);
            received = true;
        } else {
            end_input_after(j + 1);
        }
        complete = true;
        break;
    }
    buffer[n] = '\0';
    if (piece != nullptr) {
        *piece = LinePiece{n, complete};
    }
    return received ? buffer : nullptr;
}

int write_text_bytes(const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const auto* lf = static_cast<const unsigned char*>(std::memchr(bytes, '\n', count));
        const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - bytes) : count;
        put_output_bytes(bytes, n);
        if (lf == nullptr) {
            break;
        }
        write_text_byte('\n');
        bytes += n + 1;
        count -= n + 1;
    }
    return 0;
}

int write_text_line(const unsigned char* text) {
    write_text_bytes(text, std::strlen(reinterpret_cast<const char*>(text)));
    write_text_byte('\n');
    return 0;
}

int write_error_text(const char* text) {
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p, ++n) {
        const auto b = static_cast<unsigned char>(*p);
        if (b == '\n') {
            detail::put_byte(error_out, '\r');
        }
        if (detail::put_byte(error_out, b) < 0) {
            return -1;
        }
    }
    return n;
}

void end_run(int status) {
    flush(detail::output);
    close_output(detail::output);
    stop_run(status);
}
