// The switched line converter: lines from standard input to standard output,
// "#" and "@" control lines switching conversion off and on, single bytes of
// converted lines replaced through a ByteMap, Shift-JIS pairs left alone.
#pragma once

#include <cstddef>

#include "byte_map.h"

// The converter's line buffer; longer lines are worked through in pieces.
constexpr std::size_t LINE_CAPACITY = 256;

// Whether a line that begins with '#' or '@' is a control line (`on`, the
// tools' default), or an ordinary line like any other (`off`, the option
// --all-lines): then every line is converted and written.
enum class ControlLines { on, off };

// `off` where an argument after the program's name is --all-lines; the
// tools ignore every other argument.
ControlLines control_lines_of(int argc, const char* const* argv);

// Runs the whole filter; the exit status, 0 at the end of input.
int run_switched_converter(const ByteMap& map, ControlLines control_lines = ControlLines::on);

// Converts a NUL-terminated line in place.
void convert_line(unsigned char* line, const ByteMap& map);

// Converts `count` bytes in place. `trail_first` says that the first byte is
// the second byte of a pair begun in front of them. True when the last byte
// is a lead byte still waiting for its second byte.
bool convert_text(unsigned char* text, std::size_t count, const ByteMap& map, bool trail_first);

// The same filter working through whole input buffers at a time; its output
// is byte for byte that of run_switched_converter. The executables use the
// first form, which takes the run's target (targets.h); the second runs
// `target`, which the processor must run.
int run_switched_converter_blocks(const ByteMap& map, ControlLines control_lines = ControlLines::on);
int run_switched_converter_blocks(const ByteMap& map, std::size_t target, ControlLines control_lines = ControlLines::on);
