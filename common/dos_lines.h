// The DOS line rules that every path of the block filters asks, written
// once: where a line is a control line, where a line end passes as it is.
// The vector kernels only transform bytes that these rules have cleared;
// everything else goes through the tools' line models byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sjis.h"

// A line whose first byte is one of these is a control line: it switches
// the converters, and is a print line ('#') or a ruler line ('@') for
// pipwick. CRs are no bytes of a line: the first byte is the first that is
// not a CR.
constexpr bool starts_control_line(unsigned char first) {
    return first == '#' || first == '@';
}

// A line that begins with this byte is plain text from its first byte on:
// no control line, and no control byte at its start.
constexpr bool starts_plain_line(unsigned char first) {
    return first >= 0x20 && !starts_control_line(first);
}

// Whether p[i] of p[0, n) is the CR of a CR LF, which passes as it is.
constexpr bool is_cr_lf(const unsigned char* p, std::size_t i, std::size_t n) {
    return i + 1 < n && p[i] == '\r' && p[i + 1] == '\n';
}

// Whether the line ends of a window of 64 bytes, WIDTH of them taken (64,
// or 63 where a CR at its end is left to the next window), whose bytes
// below 0x20 are `control` and whose CRs are `cr` (a bit each), pass: each
// CR followed by a line feed, every other byte below 0x20 a bare line feed
// where BARE_LFS, and no control line behind any of them (where
// CONTROL_LINES). The bare line feeds come in `bare_lfs`.
// The test on bit masks that every path of the block filters makes, the
// vector paths with masks of their own making, the portable one of 64-bit
// words.
template <bool CONTROL_LINES, bool BARE_LFS, unsigned WIDTH>
constexpr bool line_ends_pass(const unsigned char* at, std::uint64_t control, std::uint64_t cr, std::uint64_t& bare_lfs) {
    bare_lfs = 0;
    if (control != (cr | (cr << 1))) {
        if constexpr (!BARE_LFS) {
            return false;
        }
        for (std::uint64_t rest = control & ~(cr | (cr << 1)); rest != 0; rest &= rest - 1) {
            const std::size_t i = lowest_bit(rest);
            // The line behind a line feed at 63 begins in the next window.
            if (at[i] != '\n' || (CONTROL_LINES && i + 1 < 64 && starts_control_line(at[i + 1]))) {
                return false;
            }
        }
        bare_lfs = control & ~(cr | (cr << 1));
    }
    for (std::uint64_t rest = cr; rest != 0; rest &= rest - 1) {
        const std::size_t i = lowest_bit(rest);
        if (at[i + 1] != '\n') {
            return false;
        }
        // The line behind a CR at 62 begins in the next window (the last byte
        // is no CR here); in 63 bytes a CR stands at 61 at the latest.
        if (CONTROL_LINES && (WIDTH < 64 || i != 64 - 2) && starts_control_line(at[i + 2])) {
            return false;
        }
    }
    return true;
}

static_assert(starts_control_line('#') && starts_control_line('@') && !starts_control_line(' '));
static_assert(starts_plain_line('a') && !starts_plain_line('#') && !starts_plain_line('\r') && !starts_plain_line(0));
