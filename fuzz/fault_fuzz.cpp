// One fault per input, for every tool and path: a failed, short, interrupted
// or blocking read or write, or a failed allocation. The faulted run is held
// to the clean run, and the clean run to the model: a fault that is no
// failure changes nothing; a failed write leaves exactly the requests before
// it, ends the run there and gives nothing back; a failed read ends the
// input where it fell, from a file as from a pipe; a stream buffer that cannot be had changes nothing, and pipwick's memory
// running out gives its message after a prefix of the clean output.
// Pipwick's options come from the input's first line.
#include <cstdint>
#include <string>
#include <vector>

#include "column_blocks.h"
#include "converter.h"
#include "fuzz_support.h"
#include "memory.h"
#include "options.h"
#include "reference.h"
#include "run_marker.h"
#include "tables.h"

namespace {

enum class Kind { kana_forward, kana_reverse, marker, pipwick };

struct Tool {
    Kind kind;
    bool plain;
    std::size_t path;
};

std::vector<Tool> tools() {
    std::vector<Tool> list = {
        {Kind::kana_forward, true, 0},
        {Kind::marker, true, 0},
        {Kind::pipwick, true, 0},
    };
    for (const std::size_t path : available_paths()) {
        list.push_back({Kind::kana_forward, false, path});
        list.push_back({Kind::kana_reverse, false, path});
        list.push_back({Kind::marker, false, path});
    }
    return list;
}

const std::vector<Tool> TOOLS = tools();

enum Fault : unsigned {
    NONE, FAILED_READ, SHORT_READS, INTERRUPTIONS, READ_BLOCKS, WRITE_BLOCKS, FAILED_WRITE, SHORT_WRITES,
    FAILED_ALLOCATION, DEVICE_FAILED_WRITE, FAULTS
};

struct Run {
    int status;
    std::string out;
    std::string err;
    long reads;
    std::size_t consumed;
    std::size_t moved_back;
    std::vector<std::string> out_requests;
    std::vector<std::size_t> allocation_sizes;
};

bool bad_argument(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a.size() < 2 || (a[1] != 'R' && a[1] != 'r' && a[1] != 'L' && a[1] != 'l')) {
            return true;
        }
    }
    return false;
}

void run_tool(const Tool& tool, const std::vector<std::string>& args) {
    switch (tool.kind) {
    case Kind::kana_forward:
    case Kind::kana_reverse: {
        const ByteMap& map = tool.kind == Kind::kana_forward ? forward_map : reverse_map;
        end_run(tool.plain ? run_switched_converter(map) : run_switched_converter_blocks(map, tool.path));
    }
    case Kind::marker:
        end_run(tool.plain ? mark_runs(ARGUMENT_MARKER) : mark_runs_blocks(ARGUMENT_MARKER, tool.path));
    case Kind::pipwick: {
        std::vector<const char*> argv = {"pipwick"};
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        Splitter s = new_splitter(allocate_store(parse_options(static_cast<int>(argv.size()), argv.data())));
        process_lines(s);
        end_run(0);
    }
    }
}

enum class Feed { by_length, pipe };

template <typename Setup>
Run run_with(const Tool& tool, const std::vector<std::string>& args, const std::string& input, Setup&& setup,
             Feed feed = Feed::by_length) {
    reset_world(input);
    world.regular_file[INPUT_HANDLE] = feed == Feed::by_length && input.size() % 2 == 0;  // read ahead, or a pipe
    setup();
    Run r{};
    r.status = run_fake("Fuzz", [&] { run_tool(tool, args); });
    r.out = world.written[OUTPUT_HANDLE];
    r.err = world.written[ERROR_HANDLE];
    r.reads = world.reads;
    r.consumed = world.input_position;
    r.moved_back = world.moved_back;
    for (const WriteRequest& w : world.write_requests) {
        if (w.handle == OUTPUT_HANDLE) {
            r.out_requests.push_back(w.bytes);
        }
    }
    r.allocation_sizes = world.allocation_sizes;
    return r;
}

std::string model(const Tool& tool, const std::string& input) {
    switch (tool.kind) {
    case Kind::kana_forward:
        return reference::kana(input, forward_map);
    case Kind::kana_reverse:
        return reference::kana(input, reverse_map);
    case Kind::marker:
        return reference::burnetto(input, static_cast<char>(ARGUMENT_MARKER));
    case Kind::pipwick:
        return reference::pipwick(input);
    }
    return {};
}

std::string joined(const std::vector<std::string>& requests, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && i < requests.size(); ++i) {
        s += requests[i];
    }
    return s;
}

const std::string WRITE_ERROR = "Fuzz : write error: No space left on device\r\n";
const std::string READ_ERROR = "Fuzz : read error: Input/output error\r\n";
const std::string OUT_OF_MEMORY = "Pipwick : Out of memory, R*L < 55k \r\n";

// The messages of a failed run: the first of the clean run's warnings, then `last`.
bool warnings_then(const std::string& err, const std::string& warnings, const std::string& last) {
    return err.size() >= last.size() && err.compare(err.size() - last.size(), last.size(), last) == 0 &&
           warnings.compare(0, err.size() - last.size(), err, 0, err.size() - last.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const Tool& tool = TOOLS[data[0] % TOOLS.size()];
    const auto fault = static_cast<Fault>(data[1] % FAULTS);
    const long k = data[2];
    std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::vector<std::string> args;
    if (tool.kind == Kind::pipwick) {
        // "-R20 -L3\n..." : the first line's words are the options.
        const std::size_t lf = input.find('\n');
        const std::string line = input.substr(0, lf);
        input = lf == std::string::npos ? "" : input.substr(lf + 1);
        for (std::size_t i = 0; i < line.size() && args.size() < 4;) {
            const std::size_t space = line.find(' ', i);
            std::string word = line.substr(i, space == std::string::npos ? std::string::npos : space - i);
            args.push_back(word.substr(0, word.find('\0')));  // an argument ends at a NUL
            i = space == std::string::npos ? line.size() : space + 1;
        }
        // A store too large for the fuzzer's memory is tested for real elsewhere.
        SplitterOptions o;
        for (const std::string& a : args) {
            if (a.size() >= 2 && (a[1] == 'R' || a[1] == 'r')) {
                o.record_size = read_decimal(a.c_str() + 2);
            } else if (a.size() >= 2 && (a[1] == 'L' || a[1] == 'l')) {
                o.slot_count = read_decimal(a.c_str() + 2);
            }
        }
        if (o.record_size > 0 && o.slot_count > 0 && long{o.record_size} * o.slot_count > (64L << 20)) {
            return 0;
        }
    }

    const bool device = fault == DEVICE_FAILED_WRITE;
    const Run clean = run_with(tool, args, input, [&] { world.character_device[OUTPUT_HANDLE] = device; });
    if (tool.kind == Kind::pipwick && bad_argument(args)) {
        require(clean.status == 1 && clean.out.empty() && clean.reads == 0, "a bad argument ends the run unread");
        require(clean.err == " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n", "the usage message");
        return 0;
    }
    const std::string warnings = tool.kind == Kind::pipwick ? reference::pipwick_warnings(input, "Fuzz") : "";
    require(clean.status == 0 && clean.err == warnings, "a clean run ends with status 0 and only pipwick's warnings");
    require(clean.out == model(tool, input), "the clean run matches the model");

    const auto inject = [&] {
        world.character_device[OUTPUT_HANDLE] = device;
        switch (fault) {
        case FAILED_READ: world.fail_read_at = k; break;
        case SHORT_READS: world.read_limit = static_cast<std::size_t>(k % 37 + 1); break;
        case INTERRUPTIONS: world.interrupt_each = true; break;
        case READ_BLOCKS: world.block_read_at = k; break;
        case WRITE_BLOCKS: world.block_write_at = k; break;
        case FAILED_WRITE:
        case DEVICE_FAILED_WRITE: world.fail_write_at = k; break;
        case SHORT_WRITES: world.write_limit = static_cast<std::size_t>(k % 300 + 1); break;
        case FAILED_ALLOCATION: world.fail_allocation_at = k; break;
        default: break;
        }
    };
    const Run faulted = run_with(tool, args, input, inject);

    const auto requests = static_cast<std::size_t>(k);
    // Pipwick's warnings are write requests on standard error among those on
    // standard output, which the failed write's cases count.
    if ((fault == FAILED_WRITE || fault == DEVICE_FAILED_WRITE) && !warnings.empty()) {
        require(faulted.status == clean.status || faulted.status == 1, "a failed write: status 1 where it counts");
        require(clean.out.compare(0, faulted.out.size(), faulted.out) == 0, "a failed write leaves a prefix");
    } else if ((fault == FAILED_WRITE || fault == DEVICE_FAILED_WRITE) && requests < clean.out_requests.size()) {
        require(faulted.status == 1 && faulted.err == WRITE_ERROR, "a failed write: status 1 and its message");
        require(faulted.out == joined(clean.out_requests, requests), "a failed write leaves the requests before it");
        require(faulted.out_requests.size() == requests, "nothing is written after a failed write");
        require(faulted.moved_back == 0, "nothing is given back after a failed write");
    } else if (fault == FAILED_READ && k < clean.reads) {
        // From a file the same request fails as from a pipe, where the tool
        // makes it only when it needs its bytes: a read ahead behind the
        // Ctrl-Z that ended the input is no failure.
        const Run piped = run_with(tool, args, input, inject, Feed::pipe);
        require(faulted.status == piped.status && faulted.err == piped.err && faulted.out == piped.out,
                "a failed read: from a file as from a pipe");
        if (k < run_with(tool, args, input, [&] { world.character_device[OUTPUT_HANDLE] = device; }, Feed::pipe).reads) {
            require(piped.status == 1 && warnings_then(piped.err, warnings, READ_ERROR),
                    "a failed read: status 1 and its message");
            const Run cut = run_with(tool, args, input.substr(0, piped.consumed), [] {}, Feed::pipe);
            require(piped.out == cut.out, "a failed read ends the input where it fell");
        } else {
            require(faulted.status == clean.status && faulted.out == clean.out, "a read never needed changes nothing");
        }
    } else if (fault == FAILED_ALLOCATION && requests < clean.allocation_sizes.size() &&
               ((clean.allocation_sizes[requests] != STREAM_BLOCK && clean.allocation_sizes[requests] != INPUT_SPAN &&
                 clean.allocation_sizes[requests] != OUTPUT_ARENA) ||
                warnings_then(faulted.err, warnings, OUT_OF_MEMORY))) {
        // A stream buffer takes STREAM_BLOCK bytes (standard input's
        // INPUT_SPAN when it is read ahead), standard output's OUTPUT_ARENA;
        // so may one of pipwick's own blocks.
        require(tool.kind == Kind::pipwick, "only pipwick takes memory of its own");
        require(faulted.status == 1 && warnings_then(faulted.err, warnings, OUT_OF_MEMORY),
                "out of memory: status 1 and its message");
        require(clean.out.compare(0, faulted.out.size(), faulted.out) == 0, "out of memory after a prefix");
    } else {
        require(faulted.status == clean.status && faulted.err == clean.err, "no failure: status and messages kept");
        require(faulted.out == clean.out, "no failure: the same bytes");
    }
    return 0;
}
