// The run marker on any input: plain and block paths agree with each other
// and with the model, the output less its markers is the normalised input,
// and there are two markers for each run, one fewer when the input ends in one.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "reference.h"
#include "run_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned char marker = choose_run_marker((data[0] & 1) != 0 ? 2 : 1);  // an argument or none
    const std::size_t limit = (data[0] >> 1) % 80;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const FakeRun plain = run_fuzzed(input, limit, [&] { end_run(mark_runs(marker)); });
    require(plain.status == 0 && plain.err.empty(), "status 0 and no message");
    require(plain.out == reference::burnetto(input, static_cast<char>(marker)), "plain marker matches the model");
    for (const std::size_t path : available_paths()) {
        const FakeRun fast = run_fuzzed(input, limit, [&] { end_run(mark_runs_blocks(marker, path)); });
        require(fast.out == plain.out, "block marker matches the plain one");
    }

    // Walk the normalised input beside the output, taking out the markers.
    const std::string text = reference::normalise(input);
    std::size_t o = 0;
    std::size_t runs = 0;
    std::size_t markers = 0;
    bool in_run = false;
    auto expect = [&](char c) {
        if (c == '\n') {
            require(o < plain.out.size() && plain.out[o] == '\r', "CR in front of LF");
            ++o;
        }
        require(o < plain.out.size() && plain.out[o] == c, "input byte in place");
        ++o;
    };
    auto take_marker = [&] {
        require(o < plain.out.size() && static_cast<unsigned char>(plain.out[o]) == marker, "marker in place");
        ++o;
        ++markers;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (reference::lead(b)) {
            if (!in_run) {
                take_marker();
                ++runs;
                in_run = true;
            }
            expect(text[i]);
            if (i + 1 < text.size()) {
                expect(text[++i]);
            }
        } else {
            if (in_run) {
                take_marker();
                in_run = false;
            }
            expect(text[i]);
        }
    }
    require(o == plain.out.size(), "nothing behind the input");
    require(markers == 2 * runs - (in_run ? 1 : 0), "two markers a run");
    return 0;
}
