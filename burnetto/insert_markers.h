// Burnetto's markers put in between the bytes of a window where the vector
// type has no byte shuffle: each stretch between two places where a byte
// goes in is copied 16 bytes at a time. Internal to each file that includes
// it: the kernels of every target build it with their own instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sjis.h"

namespace {

// Whether `bits` has 16 set bits in a row.
constexpr bool has_run_of_16(std::uint64_t bits) {
    bits &= bits >> 1;
    bits &= bits >> 2;
    bits &= bits >> 4;
    return (bits & (bits >> 8)) != 0;
}
static_assert(has_run_of_16(0xFFFFULL << 48) && !has_run_of_16(0x7FFF7FFF7FFF7FFFULL));

// Writes the first `width` bytes of `window` with a marker in front of each
// byte whose bit is set in `boundaries` and a CR in front of each in `lfs`
// (behind the marker where both are set); the number of bytes written. Each
// stretch between two places where a byte goes in is copied 16 bytes at a
// time: up to 16 bytes past the window are read, and past the bytes
// written overwritten.
inline std::size_t insert_markers_and_crs(unsigned char* out, const unsigned char* window, unsigned width,
                                          std::uint64_t boundaries, std::uint64_t lfs, unsigned char marker) {
    const std::uint64_t places = boundaries | lfs;
    if (!has_run_of_16(~places & low_bits(width))) {
        // No stretch longer than 16 bytes (19 windows in 20 of Shift-JIS
        // text): each in one copy, the one behind a place put behind what
        // goes in there, over the end of the one in front. `b` is the output
        // place of the window's first byte, moved up by the bytes put in so
        // far. The markers up to each line feed (its own too), then its CR.
        unsigned char* b = out;
        std::memcpy(b, window, 16);
        // `byte` in front of byte i, the stretch from i behind it.
        auto put = [&](unsigned i, unsigned char byte) {
            b[i] = byte;
            ++b;
            std::memcpy(b + i, window + i, 16);
        };
        auto put_markers = [&](std::uint64_t rest) {
            for (; rest != 0; rest &= rest - 1) {
                put(lowest_bit(rest), marker);
            }
        };
        std::uint64_t markers = boundaries;
        for (; lfs != 0; lfs &= lfs - 1) {
            const std::uint64_t up_to_lf = ((lfs & (0 - lfs)) << 1) - 1;
            put_markers(markers & up_to_lf);
            markers &= ~up_to_lf;
            put(lowest_bit(lfs), '\r');
        }
        put_markers(markers);
        return static_cast<std::size_t>(b + width - out);
    }
    unsigned char* o = out;
    auto copy = [&](unsigned from, unsigned to) {
        for (unsigned done = from; done < to; done += 16) {
            std::memcpy(o + (done - from), window + done, 16);
        }
        o += to - from;
    };
    unsigned from = 0;
    for (std::uint64_t rest = places; rest != 0; rest &= rest - 1) {
        const unsigned i = lowest_bit(rest);
        copy(from, i);
        if ((boundaries >> i) & 1) {
            *o++ = marker;
        }
        if ((lfs >> i) & 1) {
            *o++ = '\r';
        }
        from = i;
    }
    copy(from, width);
    return static_cast<std::size_t>(o - out);
}

}  // namespace
