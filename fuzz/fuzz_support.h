// Shared by the fuzz targets: runs over the fake platform and a check that
// stops the fuzzer at the first property that fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "targets.h"
#include "fake_platform.h"

// Aborts, which the fuzzer reports as a finding, when `ok` is false.
inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// The status, standard output and standard error of `body` over the fake
// platform, reading `input` in requests of at most `read_limit` bytes; from
// a regular file (read ahead) when the input's length is even, else from a
// pipe.
template <typename Body>
FakeRun run_fuzzed(const std::string& input, std::size_t read_limit, Body&& body) {
    reset_world(input);
    world.read_limit = read_limit;
    world.regular_file[INPUT_HANDLE] = input.size() % 2 == 0;
    const int status = run_fake("Fuzz", body);
    return {status, world.written[OUTPUT_HANDLE], world.written[ERROR_HANDLE]};
}

inline std::vector<std::size_t> available_paths() {
    std::vector<std::size_t> paths;
    for (std::size_t t = 0; t < TARGET_COUNT; ++t) {
        if (target_runs(t)) {
            paths.push_back(t);
        }
    }
    return paths;
}
