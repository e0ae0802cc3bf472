// The run marker's state over whole input buffers, and its loop over a span
// of input: the DOS rules between the windows that a target's kernel takes
// (mark_windows.h), a byte at a time.
#pragma once

#include <cstddef>

#include "block_driver.h"
#include "sjis.h"
#include "text_stream.h"

struct Marker {
    unsigned char marker;
    bool in_run;
    bool trail;  // the next byte is the second byte of a pair
};

// Marks p[k, n) up to the next byte below 0x20 into out; where it stopped
// (or n), and the bytes written.
inline Segment mark_segment(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
    std::size_t o = 0;
    for (; k < n && p[k] >= 0x20; ++k) {
        const unsigned char b = p[k];
        if (m.trail) {
            m.trail = false;
        } else if (is_sjis_lead(b)) {
            if (!m.in_run) {
                out[o++] = m.marker;
                m.in_run = true;
            }
            m.trail = true;
        } else if (m.in_run) {
            out[o++] = m.marker;
            m.in_run = false;
        }
        out[o++] = b;
    }
    return {k, o};
}

// Marks a span of input: the bytes consumed (the last of them the 0x1A that ends the
// input, where one does) and the bytes written.
template <typename Kernel>
BlockResult mark_span(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    for (;;) {
        if (n - i >= 64) {
            const Segment windows = Kernel::full_windows(m, p + i, n - i, out + o);
            i += windows.end;
            o += windows.written;
        }
        // Up to the next window at most, so that whole windows take over again.
        const std::size_t limit = n - i > 128 ? i + 128 : n;
        const Segment segment = mark_segment(m, p, i, limit, out + o);
        i = segment.end;
        o += segment.written;
        if (i >= n) {
            break;
        }
        if (i == limit) {
            continue;
        }
        const unsigned char b = p[i++];
        if (b == '\r') {
            continue;
        }
        if (b == 0x1A) {
            return {i, o, BlockResult::ctrl_z};
        }
        // A control byte: the second byte of a pair, or a single byte that closes a run.
        if (m.trail) {
            m.trail = false;
        } else if (m.in_run) {
            out[o++] = m.marker;
            m.in_run = false;
        }
        if (b == '\n') {
            out[o++] = '\r';
        }
        out[o++] = b;
    }
    return {n, o, BlockResult::more};
}

// Where a span's output is built when standard output has no buffer (a
// device, or no memory for one): at most three output bytes for each input
// byte (a marker and CR LF for a line feed), 64 more for whole-window
// stores. Static, so that a small stack holds the run as well as a large
// one; the one path a run takes uses it.
inline constinit unsigned char mark_spare_output[3 * INPUT_SPAN + 64];

// Marks the whole input with `Kernel`.
template <typename Kernel>
void mark_all(Marker& m) {
    drive_blocks(mark_spare_output, sizeof mark_spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* o) {
        return mark_span<Kernel>(m, p, n, o);
    });
}
