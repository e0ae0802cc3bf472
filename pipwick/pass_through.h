// Pipwick's pass-through: the text in front of a ruler line, and behind a
// print line, goes out as it came, by whole spans of standard input.
#pragma once

#include <cstddef>

struct PassedText {
    bool inside_line;   // it stopped inside a line, whose rest is the caller's
    std::size_t lines;  // the lines passed whole
};

// In pass-through mode, at the start of a line: passes the text that the
// line rules leave as it is: whole lines ending in CR LF or in a bare line
// feed (written as CR LF), and the start of a line that goes on past the
// buffer, up to the first line or byte that the rules must take (a ruler or
// print line, a NUL, a lone CR, a Ctrl-Z, another control byte), by the
// run's byte searches.
PassedText pass_plain_text();
