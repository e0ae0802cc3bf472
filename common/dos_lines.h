// The DOS line rules that every path of the block filters asks, written
// once: where a line is a control line, where a line end passes as it is.
// The vector kernels only transform bytes that these rules have cleared;
// everything else goes through the tools' line models byte by byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Whether the two bytes at `p` are a CR LF, read as one.
inline bool is_cr_lf_at(const unsigned char* p) {
    std::uint16_t two;
    std::memcpy(&two, p, sizeof two);
    constexpr std::uint16_t CR_LF = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
    return two == CR_LF;
}

// Whether p[i] of p[0, n) is the CR of a CR LF, which passes as it is.
constexpr bool is_cr_lf(const unsigned char* p, std::size_t i, std::size_t n) {
    return i + 1 < n && p[i] == '\r' && p[i + 1] == '\n';
}

// The line ends of a window of 64 bytes at `at` whose bytes below 0x20 are
// `control` (a bit each), where they pass as they are: each CR followed by a
// line feed, every other byte below 0x20 a bare line feed where BARE_LFS, and
// no control line behind any of them (where CONTROL_LINES). Returns the
// window's width, 64, or 63 where a CR at its end is left to the next window
// (0: the line rules must take the window), with its CRs and its bare line
// feeds in `crs` and `bare_lfs` (a bit each).
// The test of the vector paths' masks route and of the portable path, each
// over a mask of its own making (the line-end test in vectors gives what this
// gives): the bytes below 0x20 are few, and each is read where its bit is,
// a CR LF as two bytes at once.
template <bool CONTROL_LINES, bool BARE_LFS>
inline unsigned line_ends_of(const unsigned char* at, std::uint64_t control, std::uint64_t& crs,
                             std::uint64_t& bare_lfs) {
    crs = 0;
    bare_lfs = 0;
    for (std::uint64_t rest = control; rest != 0; rest &= rest - 1) {
        const std::size_t i = lowest_bit(rest);
        if (i != 64 - 1 && is_cr_lf_at(at + i)) {
            // The line behind a CR at 62 begins in the next window.
            if (CONTROL_LINES && i != 64 - 2 && starts_control_line(at[i + 2])) {
                return 0;
            }
            crs |= std::uint64_t{1} << i;
            rest &= rest - 1;  // its line feed, the next bit
        } else if (BARE_LFS && at[i] == '\n') {
            // The line behind a line feed at 63 begins in the next window.
            if (CONTROL_LINES && i != 64 - 1 && starts_control_line(at[i + 1])) {
                return 0;
            }
            bare_lfs |= std::uint64_t{1} << i;
        } else {
            // A CR at the window's end, the last of the bits, is left to the next.
            return i == 64 - 1 && at[i] == '\r' ? 64 - 1 : 0;
        }
    }
    return 64;
}

static_assert(starts_control_line('#') && starts_control_line('@') && !starts_control_line(' '));
static_assert(starts_plain_line('a') && !starts_plain_line('#') && !starts_plain_line('\r') && !starts_plain_line(0));
