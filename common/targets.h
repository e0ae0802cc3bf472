// The targets the kernels are built for, and the one a run takes: chosen
// once, at the first input (an empty run never asks: in a virtual machine
// each question is slow), the widest this processor runs. A test or a
// benchmark takes another one by naming it in the environment variable
// SJIS_TARGET; a name that is no target of this build, or one this
// processor does not run, gets one line on standard error and leaves the
// choice as it is. Each tool holds a table of its kernels, one entry per
// target in this order, and calls the run's.
#pragma once

#include <cstddef>

#include "vector_targets.h"

// Target 0 is the portable one, then the vector targets narrowest first.
#define SJIS_COUNT_TARGET(t) +1
inline constexpr std::size_t TARGET_COUNT = 0 SJIS_EACH_TARGET(SJIS_COUNT_TARGET);
#undef SJIS_COUNT_TARGET

const char* target_name(std::size_t target);

// Whether this processor runs `target`.
bool target_runs(std::size_t target);

// The target of this run. Where SJIS_TARGET names no target that runs, the
// first call says so: run_target() as a message of the text streams,
// run_target(refused, size) by giving the line (NUL-ended, cut to size) to
// a program with messages of its own; refused[0] is NUL otherwise.
std::size_t run_target();
std::size_t run_target(char* refused, std::size_t size);

// "target <the run's> (this build has <every target>)" into `out`, cut to
// `size` bytes with its NUL: the line --version ends with.
void describe_run_target(char* out, std::size_t size);
