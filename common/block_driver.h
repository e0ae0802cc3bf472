// The one loop of the block filters: standard input a span at a time, the
// tool's kernel over the span, what it wrote put out on standard output,
// and the input ended where the kernel met the Ctrl-Z that ends it. The DOS
// rules for a span's bytes are the kernel's; the rules for the stream (the
// 1024-byte requests, the read-ahead given back, a failed write ending the
// run) are the stream layer's, as for every other way of writing.
#pragma once

#include <cstddef>

#include "text_stream.h"

// What a kernel did with a span of standard input.
struct BlockResult {
    std::size_t consumed;  // bytes of the span taken
    std::size_t written;   // bytes of output
    enum End { more, ctrl_z, stop } end;  // go on; the last byte taken is the
                                           // 0x1A that ends the input; leave the rest to the caller
    const unsigned char* output = nullptr;  // where the output stands, when not where the kernel was told
};

// What a kernel's segment function did: where in the span it stopped, and
// the bytes it wrote from the start of the output it was given.
struct Segment {
    std::size_t end;
    std::size_t written;
};

// Runs `kernel(data, size, out)`, which returns a BlockResult, over standard
// input until its end, a Ctrl-Z or a stop. The kernel writes what it makes
// of one span (INPUT_SPAN bytes of input at most) to `out`, room for
// `most` bytes: standard output's buffer itself where it has one, else
// `spare`. A kernel whose output is a part of its input may point at it
// instead.
template <typename Kernel>
void drive_blocks(unsigned char* spare, std::size_t most, Kernel&& kernel) {
    for (;;) {
        const ByteSpan in = peek_input();
        if (in.size == 0) {
            return;
        }
        unsigned char* room = spare != nullptr && most <= OUTPUT_ARENA - STREAM_BLOCK ? output_room(most) : nullptr;
        unsigned char* out = room != nullptr ? room : spare;
        const BlockResult r = kernel(in.data, in.size, out);
        if (r.output == nullptr && room != nullptr) {
            commit_output(r.written);
        } else {
            put_output_bytes(r.output != nullptr ? r.output : out, r.written);
        }
        if (r.end == BlockResult::ctrl_z) {
            end_input_after(r.consumed);
            return;
        }
        consume_input(r.consumed);
        if (r.end == BlockResult::stop) {
            return;
        }
    }
}
