// Pipwick on any input and options: the output and the warnings are the
// model's, each print line writes column_count × (held_count + 1) + 1 lines,
// and a bad argument gives the usage message before anything is read.
#include <cstdint>
#include <string>
#include <vector>

#include "column_blocks.h"
#include "fuzz_support.h"
#include "options.h"
#include "reference.h"

namespace {

// Each set is an argv with the program name first. Sets that must be refused are recognised below
// by the second character of args[1] or args[2], so a new bad option has to fit that test too.
const std::vector<std::vector<const char*>> OPTION_SETS = {
    {"pipwick"},
    {"pipwick", "-R4", "-L2"},
    {"pipwick", "-r0", "-l0"},
    {"pipwick", "/L70", "xR3"},
    {"pipwick", "-R70000", "-L-1"},
    {"pipwick", "-X5"},
    {"pipwick", "-L5", "-Q"},
    {"pipwick", "-"},
};

// The lines the model's rules give: one for each line, and for a print line
// column_count × (held_count + 1) + 1.
std::size_t expected_lines(const std::string& input) {
    std::size_t lines = 0;
    std::size_t columns = 0;
    std::size_t held = 0;
    // Lines are held only between an '@' line and the next '#'. The '#' resets neither count, so a
    // second '#' writes as many lines again. With two commas after '@', three held lines and one
    // '#': 1 + 3 + (2 × 4 + 1) = 13.
    bool ruler_mode = false;
    for (const std::string& whole : reference::lines(input)) {
        // An empty line gets NUL and so takes the last branch: it counts as held in ruler mode.
        const char first = whole.empty() ? '\0' : whole[0];
        if (first == '@') {
            const std::string text = reference::text_of(whole);
            columns = 0;
            for (const char c : text) {
                columns += c == ',' ? 1 : 0;
            }
            held = 0;
            ruler_mode = true;
            lines += 1;
        } else if (first == '#') {
            ruler_mode = false;
            lines += columns * (held + 1) + 1;
        } else {
            held += ruler_mode ? 1 : 0;
            lines += 1;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<const char*>& args = OPTION_SETS[data[0] % OPTION_SETS.size()];
    // The first byte picks both: 29 gives set 29 % 8 = 5 ("-X5") and limit 29 / 8 = 3.
    const std::size_t limit = (data[0] / OPTION_SETS.size()) % 32;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const FakeRun run = run_fuzzed(input, limit, [&] {
        // Parsed inside the run, so that a bad argument's message and status land in `run`.
        const SplitterOptions options = parse_options(static_cast<int>(args.size()), args.data());
        Splitter s = new_splitter(allocate_store(options));
        process_lines(s);
    });
    // The size test comes first because the first set has no args[1]; for "-" the character at 1
    // is the terminator.
    if (args.size() > 1 && (args[1][1] == 'X' || args[1][1] == '\0' || (args.size() > 2 && args[2][1] == 'Q'))) {
        require(run.status == 1 && run.out.empty() && world.reads == 0, "a bad argument ends the run unread");
        require(run.err == " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n", "the usage message");
        return 0;
    }
    require(run.status == 0 && run.err == reference::pipwick_warnings(input, "Fuzz"),
            "status 0 and the model's warnings");
    require(run.out == reference::pipwick(input), "pipwick matches the model");
    std::size_t line_ends = 0;
    // Written as i + 1 < size because size() - 1 would wrap on empty output.
    for (std::size_t i = 0; i + 1 < run.out.size(); ++i) {
        line_ends += run.out[i] == '\r' && run.out[i + 1] == '\n' ? 1 : 0;
    }
    require(run.out.size() < 2 || run.out.substr(run.out.size() - 2) == "\r\n", "every line ends");
    require(line_ends == expected_lines(input), "each print line writes its blocks");
    return 0;
}
