// A whole run of hostcode over a platform: the arguments, the files, the
// conversion, the messages; the status it ends with.
#pragma once

#include "platform.h"

// `plain`: every byte by the byte-at-a-time path (the tests hold the tight
// loops to it).
int run_hostcode(int argc, const char* const* argv, const Platform& platform, bool plain = false);
