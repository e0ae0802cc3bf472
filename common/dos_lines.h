// The DOS line rules that every path of the block filters asks, written
// once: where a line is a control line, and which windows of 64 bytes the
// rules leave as they are. Everything else goes through the tools' line
// models byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sjis.h"
#include "vector.h"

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

// What the line rules make of a window, from the bits of its bytes below
// 0x20, its CRs and its line feeds. The window is plain where every byte
// below 0x20 is the CR or the line feed of a CR LF, or a line feed without
// a CR in front (a bare one, written as CR LF): then the rules change none
// of its bytes but put a CR in front of each bare line feed. A CR at the
// window's end is left to the next window, with its line feed: the window
// is then 63 bytes wide, so that no window ends inside a CR LF and a line
// feed at a window's start is a bare one.
struct WindowLines {
    bool plain;
    unsigned width;          // 64, or 63 where the last byte is a CR
    std::uint64_t taken;     // a bit for each byte taken
    std::uint64_t line_ends; // the CRs and line feeds among them
    std::uint64_t lfs;       // the line feeds
    std::uint64_t bare_lfs;  // those without a CR in front
};

// A window without a byte below 0x20.
constexpr WindowLines WHOLE_TEXT = {true, 64, ~std::uint64_t{0}, 0, 0, 0};

// Byte 63, where it is a CR, is no line feed: so the line feeds and the
// bytes below 0x20 other than CRs and line feeds are the same with it taken
// or not, and of the CRs not in front of a line feed only the one at the
// end is dropped, by the shift.
constexpr WindowLines window_lines(std::uint64_t control, std::uint64_t crs, std::uint64_t lfs) {
    const unsigned cr_at_end = static_cast<unsigned>(crs >> 63);
    const std::uint64_t others = control & ~(crs | lfs);
    const std::uint64_t lone_crs = (crs & ~(lfs >> 1)) << 1;
    const std::uint64_t taken = ~std::uint64_t{0} >> cr_at_end;
    return {(others | lone_crs) == 0, 64 - cr_at_end, taken, (crs & taken) | lfs, lfs, lfs & ~(crs << 1)};
}

// The bits of the line feeds of window `w` (the bytes at `at`) among its
// bytes below 0x20 `control`, and of its CRs among those of them that are
// no line feed.
template <ByteVector V>
inline std::uint64_t line_feeds_of(const unsigned char* at, const Window<V>& w, std::uint64_t control) {
    return V::equal_below(at, w.v, control, '\n');
}

template <ByteVector V>
inline std::uint64_t crs_of(const unsigned char* at, const Window<V>& w, std::uint64_t others) {
    return V::equal_below(at, w.v, others, '\r');
}

// The lines of window `w` at `at`, whose bytes below 0x20 are `control`, by the
// compares of its bytes with the line feed and, where a byte below 0x20 is
// no line feed, with CR.
template <ByteVector V>
inline WindowLines window_lines_of(const unsigned char* at, const Window<V>& w, std::uint64_t control) {
    const std::uint64_t lfs = line_feeds_of(at, w, control);
    return window_lines(control, (control & ~lfs) == 0 ? 0 : crs_of(at, w, control & ~lfs), lfs);
}

// The same where the window's bytes below 0x20 are all line feeds is
// plain with each of them a bare one, and the rules ask nothing more.
// The converter takes this shortcut; with it the marker's instruction
// counts rose, so the marker asks window_lines_of.
template <ByteVector V>
inline WindowLines window_lines_or_bare_lfs(const unsigned char* at, const Window<V>& w, std::uint64_t control) {
    const std::uint64_t lfs = line_feeds_of(at, w, control);
    if (control == lfs) {
        return {true, 64, ~std::uint64_t{0}, lfs, lfs, lfs};
    }
    return window_lines(control, crs_of(at, w, control & ~lfs), lfs);
}

static_assert(starts_control_line('#') && starts_control_line('@') && !starts_control_line(' '));
static_assert(starts_plain_line('a') && !starts_plain_line('#') && !starts_plain_line('\r') && !starts_plain_line(0));
// CR LF, a bare line feed, a lone CR, another control byte, a CR at the end.
static_assert(window_lines(0b11, 0b01, 0b10).plain && window_lines(0b11, 0b01, 0b10).bare_lfs == 0);
static_assert(window_lines(0b100, 0, 0b100).plain && window_lines(0b100, 0, 0b100).bare_lfs == 0b100);
static_assert(!window_lines(0b1, 0b1, 0).plain && !window_lines(0b1000, 0, 0).plain);
static_assert(window_lines(1ULL << 63, 1ULL << 63, 0).plain && window_lines(1ULL << 63, 1ULL << 63, 0).width == 63);
