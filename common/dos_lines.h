// The DOS line rules that every path of the block filters asks, written
// once: where a line is a control line, where a line end passes as it is.
// The vector kernels only transform bytes that these rules have cleared;
// everything else goes through the tools' line models byte by byte.
#pragma once

#include <cstddef>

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

static_assert(starts_control_line('#') && starts_control_line('@') && !starts_control_line(' '));
static_assert(starts_plain_line('a') && !starts_plain_line('#') && !starts_plain_line('\r') && !starts_plain_line(0));
