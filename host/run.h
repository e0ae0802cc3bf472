// A whole run of hostcode over a platform: the arguments, the files, the
// conversion, the messages; the status it ends with.
#pragma once

#include <cstddef>

#include "platform.h"
#include "targets.h"

// `plain`: every byte by the byte-at-a-time path (the tests hold the tight
// loops and the window kernels to it); `target`: the target whose window
// kernel takes the way back (TARGET_COUNT: the run's).
int run_hostcode(int argc, const char* const* argv, const Platform& platform, bool plain = false,
                 std::size_t target = TARGET_COUNT);
