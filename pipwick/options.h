// Pipwick's command line: -Rnnnn, the size of a record slot, and -Lnn, the
// number of slots.
#pragma once

#include <cstdint>

struct SplitterOptions {
    std::int16_t record_size = 1000;
    std::int16_t slot_count = 50;
};

inline constexpr char USAGE_MESSAGE[] = " Pipwick -Rnnnn -Lnn < in-file > out-file \n";

// The options of the arguments after the program name. A bad argument ends
// the run with the usage message and status 1.
SplitterOptions parse_options(int argc, const char* const* argv);

// A decimal number after blanks and tabs and an optional sign, in 16-bit
// arithmetic that wraps: "70000" gives 4464.
std::int16_t read_decimal(const char* text);
