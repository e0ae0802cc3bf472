// The kana converters on any input: the plain and the block converters agree
// with each other and with the model; with conversion off a line passes as it
// is; tavagar after wimbrel gives every lower-case letter back.
#include <cstdint>
#include <string>

#include "converter.h"
#include "fuzz_support.h"
#include "reference.h"
#include "tables.h"

namespace {

std::string convert(const std::string& input, std::size_t limit, const ByteMap& map) {
    return run_fuzzed(input, limit, [&] { end_run(run_switched_converter(map)); }).out;
}

// The input with no control lines and no NUL: every '#', '@' and NUL made 'x'.
std::string without_controls(const std::string& input) {
    std::string s = input;
    for (char& c : s) {
        if (c == '#' || c == '@' || c == '\0') {
            c = 'x';
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t limit = data[0] % 80;  // read requests of every size, 0: whole blocks
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (const ByteMap* map : {&forward_map, &reverse_map}) {
        const std::string plain = convert(input, limit, *map);
        require(plain == reference::kana(input, *map), "plain converter matches the model");
        for (const std::size_t path : available_paths()) {
            const FakeRun fast = run_fuzzed(input, limit, [&] { end_run(run_switched_converter_blocks(*map, path)); });
            require(fast.out == plain && fast.status == 0, "block converter matches the plain one");
        }
    }

    // Conversion off: CRs dropped, LF as CR LF, up to the first 0x1A, and a
    // line end behind an unterminated last line.
    const std::string plain_text = without_controls(input);
    std::string expected = reference::dos(reference::normalise(plain_text));
    if (!reference::normalise(plain_text).empty() && reference::normalise(plain_text).back() != '\n') {
        expected += "\r\n";
    }
    require(convert("#\n" + plain_text, limit, forward_map) == expected, "conversion off passes lines as they are");

    // Tavagar after wimbrel: every lower-case single byte comes back.
    const std::string back = convert(convert(plain_text, limit, forward_map), limit, reverse_map);
    require(back.size() == expected.size(), "the round trip keeps every byte's place");
    bool trail = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto b = static_cast<unsigned char>(expected[i]);
        if (b == '\r' || b == '\n') {
            trail = false;
            continue;
        }
        if (!trail && b >= 'a' && b <= 'z') {
            require(back[i] == expected[i], "tavagar restores the letter");
        }
        trail = !trail && reference::lead(b);
    }
    return 0;
}
