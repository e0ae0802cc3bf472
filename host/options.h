// What a run of hostcode is asked to do: the arguments read into plain data.
#pragma once

#include <cstddef>
#include <vector>

#include "code_page.h"

enum class Direction { to_host, to_pc };
enum class LineEnd { crlf, nl, lf, none };
enum class Records { lines, fixed, rdw };

// The statuses of a run.
enum : int { STATUS_DONE = 0, STATUS_PROBLEMS = 1, STATUS_USAGE = 2, STATUS_SUBSTITUTED = 3 };

// The longest record of --record-length and of a record descriptor word's
// data (the word's length field counts its own four bytes too).
constexpr std::size_t LONGEST_RECORD = 32756;

struct Settings {
    Direction direction = Direction::to_host;
    const CodePage* page = nullptr;
    bool reserved = false;
    unsigned char reserved_char = ' ';
    LineEnd line_end = LineEnd::crlf;
    Records records = Records::lines;
    std::size_t record_length = 0;
    bool truncate = false;
    bool substitute = false;
    bool check = false;
    const char* map_name = nullptr;
    const char* output_name = nullptr;
    std::vector<const char*> files;  // "-" for standard input; none: standard input
};

// What parse_arguments found: a run to make, an answer to give (--help,
// --version), or a usage error with its text.
enum class Parsed { run, help, version, usage };

struct ParseResult {
    Parsed parsed;
    char message[160];  // for usage: what is wrong
};

ParseResult parse_arguments(int argc, const char* const* argv, Settings& settings);

extern const char USAGE[];
