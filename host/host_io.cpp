/*
 * Moves bytes between the program and the platform's handles, and holds output back until its
 * record is whole. Bytes gather in Output's buffer; make_room writes out the committed ones when
 * the next piece would not fit, commit_record moves the boundary behind a finished record, and
 * write_committed sends out what lies in front of it. A failed write marks the Output, and later
 * writes on it are refused. Messages gather in a buffer of their own and go out through the same
 * write loop.
 */
#include "host_io.h"

#include <cstring>

namespace {

// All `size` bytes, going on after interruptions, waits and partial
// writes; false at the first failed request, its error kept.
bool write_all(const Platform& platform, int handle, const unsigned char* bytes, std::size_t size, int& error) {
    while (size > 0) {
        const Transfer t = platform.write(handle, bytes, size);
        if (t.outcome == Outcome::interrupted) {
            continue;
        }
        if (t.outcome == Outcome::would_block) {
            platform.wait_ready(handle, true);
            continue;
        }
        // A write that takes no bytes ends the loop as a failure with error 0, since trying again
        // might never end.
        if (t.outcome == Outcome::failed || t.count == 0) {
            error = t.outcome == Outcome::failed ? t.error : 0;
            return false;
        }
        bytes += t.count;
        size -= t.count < size ? t.count : size;
    }
    return true;
}

// Takes the first `size` bytes off the hold and moves the rest down, so the offsets move with
// them: used 100, committed 80, record 84 and size 80 become 20, 0 and 4.
bool write_out(Output& out, std::size_t size) {
    if (out.failed) {
        return false;
    }
    if (!out.discard && !write_all(*out.platform, out.handle, out.buffer, size, out.error)) {
        out.failed = true;
        return false;
    }
    std::memmove(out.buffer, out.buffer + size, out.used - size);
    out.used -= size;
    out.committed -= size < out.committed ? size : out.committed;
    out.record -= size < out.record ? size : out.record;
    return true;
}

}  // namespace

std::size_t read_block(const Platform& platform, InputFile& in) {
    for (;;) {
        const Transfer t = platform.read(in.handle, in.buffer, READ_REQUEST);
        if (t.outcome == Outcome::interrupted) {
            continue;
        }
        if (t.outcome == Outcome::would_block) {
            platform.wait_ready(in.handle, false);
            continue;
        }
        if (t.outcome == Outcome::failed) {
            in.failed = true;
            in.error = t.error;
            // 0 also means end of file, so the caller tells the two apart by in.failed.
            return 0;
        }
        return t.count < READ_REQUEST ? t.count : READ_REQUEST;
    }
}

bool make_room(Output& out, std::size_t size) {
    if (out.used + size <= HOLD) {
        return !out.failed;
    }
    if (out.committed > 0 && !write_out(out, out.committed)) {
        return false;
    }
    if (out.used + size <= HOLD) {
        return true;
    }
    // One record fills the hold.
    if (out.kept_tail) {
        const std::size_t keep = out.record + KEPT;
        out.dropped += out.used - keep;
        out.used = keep;
        return true;
    }
    // No whole record is left to write, so the unfinished one goes out except for its last TAIL
    // bytes.
    out.partly_written = true;
    return write_out(out, out.used - TAIL);
}

void commit_record(Output& out) {
    if (out.stopped) {
        out.used = out.committed;
    }
    out.committed = out.used;
    out.record = out.used;
    out.dropped = 0;
    out.partly_written = false;
}

bool write_committed(Output& out) {
    return write_out(out, out.committed);
}

void message_text(Messages& m, const char* text, std::size_t size) {
    while (size > 0) {
        if (m.used == sizeof m.buffer) {
            flush_messages(m);
        }
        std::size_t n = sizeof m.buffer - m.used;
        n = n < size ? n : size;
        std::memcpy(m.buffer + m.used, text, n);
        m.used += n;
        text += n;
        size -= n;
    }
}

void message_text(Messages& m, const char* text) {
    message_text(m, text, std::strlen(text));
}

void message_number(Messages& m, unsigned long long n) {
    char digits[24];
    std::size_t i = sizeof digits;
    // The body runs before the test, so that 0 still gives one digit.
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    message_text(m, digits + i, sizeof digits - i);
}

void flush_messages(Messages& m) {
    int error = 0;
    if (m.used > 0 && !write_all(*m.platform, ERROR_HANDLE, reinterpret_cast<const unsigned char*>(m.buffer), m.used,
                                 error)) {
        m.failed = true;
    }
    // Emptied even after a failed write: message_text loops until its text is placed and needs the
    // space.
    m.used = 0;
}
