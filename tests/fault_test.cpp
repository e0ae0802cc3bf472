// A failure injected at each read, each write and each allocation in turn,
// for every tool over a set of inputs: no crash, status 1 and a message where
// a read or write failed, the clean run's output where only a stream buffer
// could not be had, and pipwick's out-of-memory message where its store could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "column_blocks.h"
#include "converter.h"
#include "fake_platform.h"
#include "options.h"
#include "run_marker.h"
#include "tables.h"
#include "targets.h"

using namespace std::string_literals;

namespace {

struct Tool {
    const char* name;
    std::function<void()> body;
};

void pipwick_with(std::vector<const char*> args) {
    args.insert(args.begin(), "pipwick");
    Splitter s = new_splitter(allocate_store(parse_options(static_cast<int>(args.size()), args.data())));
    process_lines(s);
}

// Every path the executables can take on this processor, and the plain code.
std::vector<Tool> all_tools() {
    std::vector<Tool> tools = {
        {"plain converter", [] { end_run(run_switched_converter(forward_map)); }},
        {"plain marker", [] { end_run(mark_runs(PLAIN_MARKER)); }},
        {"pipwick", [] { pipwick_with({"-R10", "-L3"}); }},
        {"pipwick, defaults", [] { pipwick_with({}); }},
    };
    for (std::size_t p = 0; p < TARGET_COUNT; ++p) {
        if (!target_runs(p)) {
            continue;
        }
        tools.push_back({"wimbrel", [p] { end_run(run_switched_converter_blocks(forward_map, p)); }});
        tools.push_back({"tavagar", [p] { end_run(run_switched_converter_blocks(reverse_map, p)); }});
        tools.push_back({"burnetto", [p] { end_run(mark_runs_blocks(ARGUMENT_MARKER, p)); }});
    }
    return tools;
}

const std::vector<Tool> TOOLS = all_tools();

// Standard input as a pipe (a block at a time) or as a regular file (read ahead).
bool regular_input = true;

void reset(const std::string& input) {
    reset_world(input);
    world.regular_file[INPUT_HANDLE] = regular_input;
}

std::string inputs_line(std::size_t n, char c) {
    return std::string(n, c) + "\r\n";
}

const std::vector<std::string> INPUTS = {
    "",
    "abc\r\n#\r\n\x82\xa0xyz\r\n@\r\nend",
    "text\r\n@ab,cd,e\r\nK001 PEAR 12\r\n" + inputs_line(3000, 'r') + "#\r\n#\r\nafter\x1a" "behind",
    "abc\r\n\x1a" + std::string(3000, 'z'),  // blocks read ahead behind the Ctrl-Z
    inputs_line(900, 'a') + inputs_line(900, '\x88') + "@" + std::string(40, ',') + "\r\n" + inputs_line(500, 'q') + "#\r\n",
};

struct Clean {
    int status;
    std::string out;
    long reads;
    long writes;
    std::vector<std::size_t> allocation_sizes;
    std::vector<WriteRequest> write_requests;
};

Clean clean_run(const Tool& tool, const std::string& input, bool device = false) {
    reset(input);
    world.character_device[OUTPUT_HANDLE] = device;
    const int status = run_fake("Tool", tool.body);
    return {status, world.written[OUTPUT_HANDLE], world.reads, world.writes, world.allocation_sizes,
            world.write_requests};
}

// Each test runs with standard input as a pipe and as a regular file.
const char* input_kind() {
    return regular_input ? " (file)" : " (pipe)";
}

struct Faulted {
    int status;
    std::string out;
    std::string err;
};

Faulted failing_read(const Tool& tool, const std::string& input, long k) {
    reset(input);
    world.fail_read_at = k;
    const int status = run_fake("Tool", tool.body);
    return {status, world.written[OUTPUT_HANDLE], world.written[ERROR_HANDLE]};
}

// Every read the tool makes from a pipe, failing, ends the run with status 1
// and the message. From a file, read ahead, the same request failing gives
// exactly the pipe's result: a read ahead that the pipe never makes (behind
// a Ctrl-Z) is no failure.
TEST(Faults, EveryReadInTurn) {
    for (const Tool& tool : TOOLS) {
        for (const std::string& input : INPUTS) {
            regular_input = false;
            const Clean pipe = clean_run(tool, input);
            regular_input = true;
            const Clean file = clean_run(tool, input);
            for (long k = 0; k < std::max(pipe.reads, file.reads); ++k) {
                regular_input = false;
                const Faulted from_pipe = failing_read(tool, input, k);
                if (k < pipe.reads) {
                    EXPECT_EQ(from_pipe.status, 1) << tool.name << " read " << k;
                    EXPECT_NE(from_pipe.err.find("Tool : read error: Input/output error\r\n"), std::string::npos)
                        << tool.name << " read " << k;
                }
                regular_input = true;
                const Faulted from_file = failing_read(tool, input, k);
                EXPECT_EQ(from_file.status, from_pipe.status) << tool.name << " read " << k;
                EXPECT_EQ(from_file.out, from_pipe.out) << tool.name << " read " << k;
                EXPECT_EQ(from_file.err, from_pipe.err) << tool.name << " read " << k;
            }
        }
    }
}

// The k-th write request failing ends the run there: the output is what the
// clean run wrote in its first k requests (1024-byte blocks to a file, single
// bytes to a device), no request follows on standard output, and the one
// message says why.
TEST(Faults, EveryWriteInTurnEndsTheRunThere) {
    for (const bool regular : {false, true}) {
        regular_input = regular;
        for (const Tool& tool : TOOLS) {
            for (const std::string& input : INPUTS) {
                for (const bool device : {false, true}) {
                    const Clean clean = clean_run(tool, input, device);
                    std::string prefix;
                    for (long k = 0; k < clean.writes; ++k) {
                        reset(input);
                        world.character_device[OUTPUT_HANDLE] = device;
                        world.fail_write_at = k;
                        const int status = run_fake("Tool", tool.body);
                        const std::string where = std::string(tool.name) + input_kind() +
                                                  (device ? " device" : " file") + " write " + std::to_string(k);
                        EXPECT_EQ(status, 1) << where;
                        EXPECT_EQ(world.written[OUTPUT_HANDLE], prefix) << where;
                        EXPECT_EQ(world.writes, k + 2) << where << ": requests after the failed one";
                        EXPECT_EQ(world.moved_back, 0u) << where << ": nothing is given back after a failed write";
                        EXPECT_EQ(world.written[ERROR_HANDLE], "Tool : write error: No space left on device\r\n")
                            << where;
                        if (world.written[OUTPUT_HANDLE] != prefix || world.writes != k + 2) {
                            break;
                        }
                        prefix += clean.write_requests[static_cast<std::size_t>(k)].bytes;
                    }
                }
            }
        }
    }
}

TEST(Faults, EveryAllocationInTurn) {
    for (const bool regular : {false, true}) {
        regular_input = regular;
        for (const Tool& tool : TOOLS) {
            for (const std::string& input : INPUTS) {
                const Clean clean = clean_run(tool, input);
                for (std::size_t k = 0; k < clean.allocation_sizes.size(); ++k) {
                    reset(input);
                    world.fail_allocation_at = static_cast<long>(k);
                    const int status = run_fake("Tool", tool.body);
                    const std::string where = std::string(tool.name) + input_kind() + " allocation " + std::to_string(k);
                    // The inputs hold no record of 1023 bytes, so only a stream buffer
                    // takes exactly STREAM_BLOCK, INPUT_SPAN or OUTPUT_ARENA bytes.
                    const std::size_t size = clean.allocation_sizes[k];
                    if (size == STREAM_BLOCK || size == INPUT_SPAN || size == OUTPUT_ARENA) {
                        EXPECT_EQ(status, clean.status) << where;
                        EXPECT_EQ(world.written[OUTPUT_HANDLE], clean.out) << where;
                        EXPECT_EQ(world.written[ERROR_HANDLE], "") << where;
                    } else {
                        EXPECT_EQ(status, 1) << where;
                        EXPECT_EQ(world.written[ERROR_HANDLE], "Pipwick : Out of memory, R*L < 55k \r\n") << where;
                    }
                }
            }
        }
    }
}

}  // namespace
