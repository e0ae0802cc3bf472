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

inline HostFuzzRun run_hostcode_fuzzed(const std::vector<std::string>& args, const std::string& input,
                                       std::size_t read_limit) {
    reset_world(input);
    world.read_limit = read_limit;
    std::vector<const char*> argv{"hostcode"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    const int status = run_hostcode(static_cast<int>(argv.size()), argv.data(), fake_platform());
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
