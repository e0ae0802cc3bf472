// Shared by hostcode's fuzz targets: a run of the program over the fake
// platform with options chosen by the input's first two bytes.
#pragma once

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "run.h"

struct HostFuzzRun {
    int status;
    std::string out;
    std::string err;
};

// `plain`: every byte by the byte-at-a-time path.
inline HostFuzzRun run_hostcode_fuzzed(const std::vector<std::string>& args, const std::string& input,
                                       std::size_t read_limit, bool plain = false) {
    reset_world(input);
    world.read_limit = read_limit;
    std::vector<const char*> argv{"hostcode"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    const int status = run_hostcode(static_cast<int>(argv.size()), argv.data(), fake_platform(), plain);
    return {status, world.written[OUTPUT_HANDLE], world.written[ERROR_HANDLE]};
}

// The options of head bytes `a` and `b`: a page, --reserved, a record form,
// --substitute.
inline std::vector<std::string> fuzzed_options(const char* direction, unsigned a, unsigned b) {
    static const char* const PAGES[] = {"IBM930", "IBM939", "IBM1390", "IBM1399"};
    static const char* const FORMS[] = {"--line-end=crlf", "--line-end=nl",     "--line-end=lf", "--line-end=none",
                                        "--record-length=7", "--record-length=1", "--rdw",         "--record-length=80"};
    std::vector<std::string> args{std::string(direction) + PAGES[a & 3], FORMS[(a >> 2) & 7]};
    if ((a & 0x20) != 0) {
        args.push_back((a & 0x40) != 0 ? "--reserved=$" : "--reserved");
    }
    if ((a & 0x80) != 0) {
        args.push_back("--substitute");
    }
    if ((b & 1) != 0 && args[1].starts_with("--record-length") && direction[2] == 't') {
        args.push_back("--truncate");
    }
    return args;
}

// The run of `args` on `input` as one read and again in read requests of 1
// to 7 bytes (by `b`), held to the rules of every run: status 0, 1 or 3, a
// message exactly when the status is not 0, the same run whatever the read
// requests, and the same as the byte-at-a-time path's. The whole run.
inline HostFuzzRun run_checked(const std::vector<std::string>& args, const std::string& input, unsigned b) {
    const HostFuzzRun whole = run_hostcode_fuzzed(args, input, 0);
    require(whole.status == 0 || whole.status == 1 || whole.status == 3, "status 0, 1 or 3");
    require((whole.status == 0) == whole.err.empty(), "a message exactly when the status is not 0");
    const HostFuzzRun pieces = run_hostcode_fuzzed(args, input, 1 + b % 7);
    require(pieces.status == whole.status && pieces.out == whole.out && pieces.err == whole.err,
            "the same run whatever the read requests");
    const HostFuzzRun plain = run_hostcode_fuzzed(args, input, 0, true);
    require(plain.status == whole.status && plain.out == whole.out && plain.err == whole.err,
            "the tight loops and the window kernel give what the byte-at-a-time path gives");
    return whole;
}
