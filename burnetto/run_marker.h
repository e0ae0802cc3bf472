// The double-byte run marker: one placeholder byte in front of and behind
// every run of Shift-JIS double-byte characters.
#pragma once

#include <cstddef>

constexpr unsigned char PLAIN_MARKER = 0x20;     // no argument: a space
constexpr unsigned char ARGUMENT_MARKER = 0x24;  // any argument: "$"

// The marker for a command line of `argc` words, the program name included.
constexpr unsigned char choose_run_marker(int argc) {
    return argc > 1 ? ARGUMENT_MARKER : PLAIN_MARKER;
}

// Copies standard input to standard output, marking the runs; the exit status.
int mark_runs(unsigned char run_marker);

// The same marking working through whole input buffers at a time; its output
// is byte for byte that of mark_runs. The executable uses the first form,
// which takes the run's target (targets.h); the second runs `target`, which
// the processor must run.
int mark_runs_blocks(unsigned char run_marker);
int mark_runs_blocks(unsigned char run_marker, std::size_t target);
