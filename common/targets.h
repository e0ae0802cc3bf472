// The targets the kernels are built for, and the one a run takes: chosen
// once, at the first input (an empty run never asks: in a virtual machine
// each question is slow), the widest this processor runs. A test or a
// benchmark takes a narrower one by naming it in the environment variable
// SJIS_TARGET (a target this processor does not run, or no target of this
// build, leaves the choice as it is). Each tool holds a table of its
// kernels, one entry per target in this order, and calls the run's.
#pragma once

#include <cstddef>

#include "vector_targets.h"

// Target 0 is the portable one, then the vector targets narrowest first.
#define SJIS_COUNT_TARGET(t) +1
inline constexpr std::size_t TARGET_COUNT = 1 SJIS_EACH_VECTOR_TARGET(SJIS_COUNT_TARGET);
#undef SJIS_COUNT_TARGET

const char* target_name(std::size_t target);

// Whether this processor runs `target`.
bool target_runs(std::size_t target);

// The target of this run.
std::size_t run_target();
