// The block filters against the plain ones, byte for byte, with the input
// arriving in reads of every size so that 1 KiB blocks, 16-byte chunks and
// the converter's 256-byte line pieces fall everywhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <random>
#include <string>

#include "byte_search.h"
#include "sjis.h"
#include "converter.h"
#include "fake_platform.h"
#include "program_runner.h"
#include "run_marker.h"
#include "tables.h"
#include "targets.h"

using namespace std::string_literals;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::size_t moved_back;
    bool operator==(const Outcome&) const = default;
};

// A failing comparison shows where the outputs part: the first differing
// offset and a few bytes on each side of it, in hex.
std::string hex_around(const std::string& s, std::size_t at) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    const std::size_t from = at < 8 ? 0 : at - 8;
    for (std::size_t i = from; i < s.size() && i < at + 8; ++i) {
        h += i == at ? '[' : ' ';
        h += digits[static_cast<unsigned char>(s[i]) >> 4];
        h += digits[static_cast<unsigned char>(s[i]) & 15];
        h += i == at ? ']' : ' ';
    }
    return h;
}

testing::AssertionResult same_outcome(const Outcome& got, const Outcome& want) {
    if (got == want) {
        return testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < got.out.size() && at < want.out.size() && got.out[at] == want.out[at]) {
        ++at;
    }
    return testing::AssertionFailure() << "status " << got.status << " / " << want.status << ", moved back "
                                       << got.moved_back << " / " << want.moved_back << ", lengths " << got.out.size()
                                       << " / " << want.out.size() << "; first difference at offset " << at
                                       << "\n  got:  " << hex_around(got.out, at) << "\n  want: "
                                       << hex_around(want.out, at);
}

template <typename Body>
Outcome run_with(const std::string& input, std::size_t read_limit, Body&& body) {
    reset_world(input);
    world.read_limit = read_limit;
    const int status = run_fake("T", [&] { end_run(body()); });
    return {status, world.written[OUTPUT_HANDLE], world.moved_back};
}

// The pairs a byte-by-byte scan finds in a 64-bit mask of lead-range bytes.
PairBits scanned_pairs(std::uint64_t mask, bool trail_first) {
    PairBits p{0, trail_first ? 1u : 0u};
    bool trail = trail_first;
    for (unsigned i = 0; i < 64; ++i) {
        if (trail) {
            trail = false;
        } else if ((mask >> i) & 1) {
            p.leads |= 1ull << i;
            if (i < 63) {
                p.trails |= 1ull << (i + 1);
            }
            trail = true;
        }
    }
    return p;
}

TEST(PairBits, MatchAByteByByteScan) {
    std::vector<std::uint64_t> masks;
    // Every 16-bit mask at the start, the middle and the end of the window.
    for (std::uint64_t mask = 0; mask < (1u << 16); ++mask) {
        masks.insert(masks.end(), {mask, mask << 24, mask << 48});
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t r = random();
        masks.insert(masks.end(), {r, r & random(), r | random(), ~0ull});
    }
    for (const std::uint64_t mask : masks) {
        for (const bool trail_first : {false, true}) {
            const PairBits want = scanned_pairs(mask, trail_first);
            const PairBits got = resolve_pairs(mask, trail_first);
            ASSERT_EQ(got.leads, want.leads) << std::hex << mask << " " << trail_first;
            ASSERT_EQ(got.trails, want.trails) << std::hex << mask << " " << trail_first;
        }
    }
}

ByteMap random_map(std::mt19937& random) {
    ByteMap map{};
    for (std::size_t b = 0; b < BYTE_VALUES; ++b) {
        map[b] = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 256 : b);
    }
    return map;
}

std::string random_text(std::mt19937& random, std::size_t length) {
    static const std::string often = "ab[]mz#@\r\n\n\x1a\0\x81\x82\x9f\xe0\xfc\xfd\x80\xa4\xb1\xc3\xdd\x40\x7e"s;
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += random() % 3 == 0 ? often[random() % often.size()] : static_cast<char>(random() % 256);
    }
    return s;
}

const std::size_t READ_LIMITS[] = {1, 3, 15, 16, 17, 63, 64, 65, 255, 256, 1000, 0};

// The targets this processor runs.
const std::vector<std::size_t> PATHS = [] {
    std::vector<std::size_t> paths;
    for (std::size_t t = 0; t < TARGET_COUNT; ++t) {
        if (target_runs(t)) {
            paths.push_back(t);
        }
    }
    return paths;
}();

// The paths that the build requires to be tested here (SJIS_REQUIRED_PATHS,
// set by CI for each machine it runs on): a machine or an emulator that
// lacks one fails this test instead of passing with that path untested.
TEST(BlockPaths, TheVectorPathsAreTested) {
    const char* required = std::getenv("SJIS_REQUIRED_PATHS");
    if (required == nullptr || *required == '\0') {
        GTEST_SKIP() << "no paths required of this machine";
    }
    std::string names = std::string(required) + " ";
    for (std::size_t at = 0, space; (space = names.find(' ', at)) != std::string::npos; at = space + 1) {
        const std::string name = names.substr(at, space - at);
        if (name.empty()) {
            continue;
        }
        bool found = false;
        for (const std::size_t path : PATHS) {
            found = found || name == target_name(path);
        }
        EXPECT_TRUE(found) << "the path " << name << " is required but does not run here";
    }
}

// The run takes the widest target of the table that the processor runs;
// each target's processor test agrees with the compiler's own, where the
// compiler can ask the processor.
TEST(BlockPaths, TheRunTakesTheWidestTargetThatRuns) {
    EXPECT_STREQ(target_name(0), "portable");
    EXPECT_TRUE(target_runs(0));
    if (std::getenv("SJIS_TARGET") == nullptr) {
        EXPECT_EQ(run_target(), PATHS.back());
    }
#if defined(__x86_64__)
    const std::pair<std::string, bool> compilers_own[] = {
        {"sse2", true},
        {"ssse3", __builtin_cpu_supports("ssse3") != 0},
        {"avx2", __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                     __builtin_cpu_supports("popcnt")},
    };
    for (std::size_t t = 1; t < TARGET_COUNT; ++t) {
        for (const auto& [name, runs] : compilers_own) {
            if (name == target_name(t)) {
                EXPECT_EQ(target_runs(t), runs) << name;
            }
        }
    }
#endif
}

// The searches of the pass-through and of the line model on each path, in
// vectors and in words: the first byte below 0x20 (the bytes in front of it
// copied where asked), or the first CR, LF or 0x1A, among bytes just above
// 0x20 and of the upper half, at every position of every length around the
// vector widths.
TEST(BlockPaths, TheControlByteSearchFindsTheFirstOnEveryPath) {
    const unsigned char around[] = {0x20, 0x7F, 0x80, 0x9F, 0xE0, 0xFF, 'a'};
    const unsigned char controls[] = {0x00, 0x0A, 0x0D, 0x1A, 0x1F};
    for (std::size_t n = 0; n <= 130; ++n) {
        std::vector<unsigned char> text(n);
        for (std::size_t i = 0; i < n; ++i) {
            text[i] = around[i % sizeof around];
        }
        for (std::size_t at = 0; at <= n; ++at) {
            std::vector<unsigned char> t = text;
            if (at < n) {
                t[at] = controls[(n + at) % sizeof controls];
                if (at + 1 < n) {
                    t[at + 1] = 0x00;  // a second one behind the first
                }
            }
            std::size_t line_end = 0;
            while (line_end < n && t[line_end] != '\r' && t[line_end] != '\n' && t[line_end] != 0x1A) {
                ++line_end;
            }
            for (const std::size_t path : PATHS) {
                const ByteSearch& search = byte_search(path);
                ASSERT_EQ(search.find_control_byte(t.data(), n), at) << n << " " << at << " " << target_name(path);
                std::vector<unsigned char> out(n, 0x55);
                ASSERT_EQ(search.copy_to_control_byte(t.data(), n, out.data()), at) << n << " " << at << " " << target_name(path);
                ASSERT_TRUE(std::equal(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), out.begin()))
                    << n << " " << at << " " << target_name(path);
                ASSERT_EQ(search.find_first_of3(t.data(), n, '\r', '\n', 0x1A), line_end)
                    << n << " " << at << " " << target_name(path);
            }
        }
    }
}

TEST(ConverterBlocks, MatchThePlainConverterOnRandomInputs) {
    std::mt19937 random(99);
    const ByteMap other = random_map(random);
    for (int round = 0; round < 150; ++round) {
        std::string input = random_text(random, random() % 3000);
        if (round % 3 == 0) {  // long lines
            for (char& ch : input) {
                ch = ch == '\n' && random() % 20 != 0 ? 'n' : ch;
            }
        }
        for (const ByteMap* map : {&forward_map, &reverse_map, &other}) {
            const Outcome plain = run_with(input, 0, [&] { return run_switched_converter(*map); });
            for (const std::size_t limit : READ_LIMITS) {
                for (const std::size_t path : PATHS) {
                    const Outcome fast = run_with(input, limit, [&] { return run_switched_converter_blocks(*map, path); });
                    ASSERT_TRUE(same_outcome({0, fast.out, 0}, {0, plain.out, 0})) << "limit " << limit << "\n" << hex(input, 3000);
                    ASSERT_EQ(fast.moved_back, run_with(input, limit, [&] { return run_switched_converter(*map); }).moved_back);
                }
            }
        }
    }
}

// With --all-lines, lines that begin with # or @ at the input's start,
// behind runs of converted text of every length around the window's, and
// at its end, with CR LF and with bare line feeds, on every path.
TEST(ConverterBlocks, AllLinesMatchThePlainConverter) {
    std::mt19937 random(17);
    std::vector<std::string> inputs;
    for (const std::string end : {"\r\n", "\n"}) {
        for (std::size_t run = 0; run < 200; run += run < 70 ? 1 : 37) {
            std::string text;
            for (std::size_t i = 0; i < run; ++i) {
                text += "ab\x82" "a[z"[i % 6 < 3 ? i % 6 : 0];
            }
            inputs.push_back("#" + text + end + "@" + end + text + end + "#" + end + text + "@x");
            inputs.push_back("@ab" + end + text + end + "#" + text + end + text + end + "#");
        }
    }
    for (int round = 0; round < 60; ++round) {
        inputs.push_back(random_text(random, random() % 3000));
    }
    for (const std::string& input : inputs) {
        for (const ByteMap* map : {&forward_map, &reverse_map}) {
            for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{64}, std::size_t{1000}}) {
                // The read-ahead given back depends on the reads' sizes.
                const Outcome plain =
                    run_with(input, limit, [&] { return run_switched_converter(*map, ControlLines::off); });
                for (const std::size_t path : PATHS) {
                    const Outcome fast = run_with(
                        input, limit, [&] { return run_switched_converter_blocks(*map, path, ControlLines::off); });
                    ASSERT_TRUE(same_outcome(fast, plain))
                        << "limit " << limit << " path " << target_name(path) << "\n" << hex(input, 3000);
                }
            }
        }
    }
}

// Text that the whole windows take, CR LF lines of letters, pairs (their
// second bytes letters and katakana codes too) and single katakana codes,
// from none to many of them in a window, and now and then a pair cut by its
// line end: each window's single bytes, and a second byte at its start.
TEST(ConverterBlocks, MatchThePlainConverterOnTextOfWholeWindows) {
    std::mt19937 random(21);
    const std::string letters[] = {"a", "k", "z", "[", "]", " ", "A", "#", "Z", "{", "\x7f",
                                   "\x82" "a", "\x82" "\xb1", "\x88" "\x9f", "\xe0" "["};
    const std::string singles[] = {"\xb1", "\xa4", "\xdd", "\xc3", "\xa0", "\xdf", "\x80", "\xfd"};
    ByteMap beyond = forward_map;  // changes single bytes of the upper half outside the katakana codes too
    beyond[0x80] = 'x';
    beyond[0xFD] = 0xB1;
    ByteMap ascii = forward_map;  // changes ASCII bytes outside the letter rule too
    ascii[' '] = '_';
    ascii['A'] = 0xB1;
    ascii['#'] = 0x82;
    for (unsigned round = 0; round < 200; ++round) {
        const unsigned density = round % 8;  // single bytes in 40 of the tokens
        std::string input;
        while (input.size() < 3000) {
            for (std::size_t n = random() % 150; n != 0; --n) {
                input += random() % 40 < density ? singles[random() % std::size(singles)]
                                                 : letters[random() % std::size(letters)];
            }
            input += random() % 30 == 0 ? "\x82\r\n" : "\r\n";
        }
        for (const ByteMap* map : {&forward_map, &reverse_map, static_cast<const ByteMap*>(&beyond),
                                   static_cast<const ByteMap*>(&ascii)}) {
            const Outcome plain = run_with(input, 0, [&] { return run_switched_converter(*map); });
            for (const std::size_t limit : {std::size_t{0}, std::size_t{64}, std::size_t{1000}}) {
                for (const std::size_t path : PATHS) {
                    const Outcome fast = run_with(input, limit, [&] { return run_switched_converter_blocks(*map, path); });
                    ASSERT_TRUE(same_outcome(fast, plain)) << "limit " << limit << " path " << target_name(path) << "\n" << hex(input, 3000);
                }
            }
        }
    }
}

// A pair, a CR, a NUL and a 0x1A at every position of a long line.
TEST(ConverterBlocks, MatchThePlainConverterAtEveryPosition) {
    const std::string line(2100, 'a');
    const std::string inserts[] = {"\x82" "a", "\x82\r" "a", "\r", "\0"s, "\x1a" "rest", "\x82", "\n#", "\x82\x82\x82"};
    for (const std::string& insert : inserts) {
        for (std::size_t at = 0; at <= line.size(); at += (at < 40 || (at > 240 && at < 270) || (at > 1000 && at < 1050)) ? 1 : 97) {
            const std::string input = line.substr(0, at) + insert + line.substr(at) + "\r\nz";
            const Outcome plain = run_with(input, 0, [] { return run_switched_converter(forward_map); });
            for (const std::size_t path : PATHS) {
                const Outcome fast = run_with(input, 0, [&] { return run_switched_converter_blocks(forward_map, path); });
                ASSERT_TRUE(same_outcome(fast, plain)) << hex(insert) << " at " << at;
            }
        }
    }
}

// Line i's end: `line_end`, or for "\r\n and \n" four lines of each in
// turn, so that the windows go from text of one kind to the other.
std::string mixed_line_end(const std::string& line_end, int i) {
    return line_end.size() <= 2 ? line_end : (i / 4) % 2 != 0 ? "\n" : "\r\n";
}

// Short lines ending in CR LF, in bare line feeds, and in both by turns,
// the windows running on across them, with a byte that needs the line
// rules at every position: a lead byte that ends its line, a control line
// (also behind a CR, which is no byte of its line), a lone CR, a bare line
// feed, a NUL.
TEST(ConverterBlocks, MatchThePlainConverterAcrossLineEnds) {
    const std::string inserts[] = {"\x82", "\x82\r\n", "\r\n#", "\r\n@", "\r\n\r#", "\r\n\r@", "\n#", "\x82\n",
                                   "\r",    "\n",        "\0"s,   "\x82\r\na", "\x1a", "\n\n\r\r", "\r\r\n"};
    for (const std::string line_end : {"\r\n", "\n", "\r\n and \n"}) {
        std::string text;
        for (int i = 0; text.size() < 700; ++i) {
            text += (i % 3 == 0 ? "kiwi \x82\xa0 [ab]" : i % 3 == 1 ? "\xb1\xc3 \x88\x9f\x88z" : "") +
                    mixed_line_end(line_end, i);
        }
        for (const std::string& insert : inserts) {
            for (std::size_t at = 0; at <= 300; ++at) {
                const std::string input = text.substr(0, at) + insert + text.substr(at);
                for (const ByteMap* map : {&forward_map, &reverse_map}) {
                    for (const std::size_t path : PATHS) {
                        for (const std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
                            const Outcome plain = run_with(input, limit, [&] { return run_switched_converter(*map); });
                            const Outcome fast =
                                run_with(input, limit, [&] { return run_switched_converter_blocks(*map, path); });
                            ASSERT_TRUE(same_outcome(fast, plain)) << hex(insert) << " at " << at << " limit " << limit
                                                   << " line end " << hex(line_end);
                        }
                    }
                }
            }
        }
    }
}

// Every four bytes drawn from those the line rules look at, standing across
// the end of the first 64-byte window (its last byte taken, or left to the
// next window with a CR), behind plain text and in front of more lines.
template <typename Check>
void across_the_first_window_end(const std::string& alphabet, Check&& check) {
    const std::string rest = "tail\r\n" + std::string(70, 'r') + "\r\nend\r\n";
    for (std::size_t word = 0; word < alphabet.size() * alphabet.size() * alphabet.size() * alphabet.size(); ++word) {
        std::string four;
        for (std::size_t w = word, k = 0; k < 4; ++k, w /= alphabet.size()) {
            four += alphabet[w % alphabet.size()];
        }
        for (std::size_t at = 58; at <= 66; ++at) {
            check(std::string(at, 'x') + four + rest, four, at);
        }
    }
}

TEST(ConverterBlocks, MatchThePlainConverterAcrossTheFirstWindowEnd) {
    across_the_first_window_end("\r\n#\x82" "a\0"s, [](const std::string& input, const std::string& four, std::size_t at) {
        for (const ByteMap* map : {&forward_map, &reverse_map}) {
            const Outcome plain = run_with(input, 0, [&] { return run_switched_converter(*map); });
            for (const std::size_t path : PATHS) {
                const Outcome fast = run_with(input, 0, [&] { return run_switched_converter_blocks(*map, path); });
                ASSERT_TRUE(same_outcome(fast, plain)) << hex(four) << " at " << at;
            }
        }
    });
}

TEST(MarkerBlocks, MatchThePlainMarkerOnRandomInputs) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::string input = random_text(random, random() % 3000);
        if (round % 2 == 0) {  // long runs of pairs
            for (char& ch : input) {
                ch = random() % 3 == 0 ? static_cast<char>(0x82 + random() % 3) : ch;
            }
        }
        const Outcome plain = run_with(input, 0, [] { return mark_runs(PLAIN_MARKER); });
        for (const std::size_t limit : READ_LIMITS) {
            for (const std::size_t path : PATHS) {
                const Outcome fast = run_with(input, limit, [&] { return mark_runs_blocks(PLAIN_MARKER, path); });
                ASSERT_TRUE(same_outcome({0, fast.out, 0}, {0, plain.out, 0})) << "limit " << limit << "\n" << hex(input, 3000);
                ASSERT_EQ(fast.moved_back, run_with(input, limit, [] { return mark_runs(PLAIN_MARKER); }).moved_back);
            }
        }
    }
}

// Runs of pairs and of single bytes of every length from 1 to 80 bytes,
// in lines of whole windows that end in CR LF, in bare line feeds, or in
// both by turns: the stretches between the markers as short and as long as
// a window takes them.
TEST(MarkerBlocks, MatchThePlainMarkerOnRunsOfEveryLength) {
    std::mt19937 random(8);
    for (const std::string line_end : {"\r\n", "\n", "\r\n and \n"}) {
        std::string input;
        for (int i = 0; input.size() < 12000; ++i) {
            for (std::size_t n = 1 + random() % 80; n != 0; --n) {
                input += i % 2 == 0 ? "\x88\x9f" : "k";
            }
            if (random() % 8 == 0) {
                input += mixed_line_end(line_end, i);
            }
        }
        const Outcome plain = run_with(input, 0, [] { return mark_runs(PLAIN_MARKER); });
        for (const std::size_t path : PATHS) {
            ASSERT_TRUE(same_outcome(run_with(input, 0, [&] { return mark_runs_blocks(PLAIN_MARKER, path); }), plain))
                << "path " << target_name(path) << " line end " << hex(line_end);
        }
    }
}

// A pair and a letter by turns, two markers for every three bytes, in lines
// of every length up to two windows: a window's marked bytes run past 64,
// and the line feeds behind its markers stand past a window's places.
TEST(MarkerBlocks, MatchThePlainMarkerWhereMarkersCrowdTheLineFeeds) {
    for (const std::string line_end : {"\n", "\r\n"}) {
        for (std::size_t length = 1; length <= 130; ++length) {
            std::string input;
            while (input.size() < 3000) {
                for (std::size_t i = 0; i < length; ++i) {
                    input += i % 3 == 2 ? "a" : i % 3 == 0 ? "\x82" : "\xa0";
                }
                input += line_end;
            }
            const Outcome plain = run_with(input, 0, [] { return mark_runs(PLAIN_MARKER); });
            for (const std::size_t path : PATHS) {
                const Outcome fast = run_with(input, 0, [&] { return mark_runs_blocks(PLAIN_MARKER, path); });
                ASSERT_TRUE(same_outcome(fast, plain)) << "lines of " << length << " " << hex(line_end) << " "
                                                       << target_name(path);
            }
        }
    }
}

// Short lines ending in CR LF, in bare line feeds, and in both by turns,
// the windows running on across them, with a byte that needs the DOS rules
// at every position.
TEST(MarkerBlocks, MatchThePlainMarkerAcrossLineEnds) {
    const std::string inserts[] = {"\x82", "\x82\r\n", "\r", "\n", "\0"s, "\t", "\r\r\n", "\x82\r\na", "\x1a",
                                   "\x82\n", "\x82\xa0\n", "\n\n\r\r"};
    for (const std::string line_end : {"\r\n", "\n", "\r\n and \n"}) {
        std::string text;
        for (int i = 0; text.size() < 700; ++i) {
            text += (i % 3 == 0 ? "kiwi \x82\xa0\x88\x9f ab" : i % 3 == 1 ? "\x88\x9f\xb1\x82\xa0" : "") +
                    mixed_line_end(line_end, i);
        }
        for (const std::string& insert : inserts) {
            for (std::size_t at = 0; at <= 300; ++at) {
                const std::string input = text.substr(0, at) + insert + text.substr(at);
                for (const std::size_t path : PATHS) {
                    for (const std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
                        const Outcome plain = run_with(input, limit, [] { return mark_runs(PLAIN_MARKER); });
                        const Outcome fast = run_with(input, limit, [&] { return mark_runs_blocks(PLAIN_MARKER, path); });
                        ASSERT_TRUE(same_outcome(fast, plain)) << hex(insert) << " at " << at << " limit " << limit << " line end "
                                               << hex(line_end);
                    }
                }
            }
        }
    }
}

TEST(MarkerBlocks, MatchThePlainMarkerAcrossTheFirstWindowEnd) {
    across_the_first_window_end("\r\n\x82" "a\0\x1a"s, [](const std::string& input, const std::string& four, std::size_t at) {
        const Outcome plain = run_with(input, 0, [] { return mark_runs(PLAIN_MARKER); });
        for (const std::size_t path : PATHS) {
            const Outcome fast = run_with(input, 0, [&] { return mark_runs_blocks(PLAIN_MARKER, path); });
            ASSERT_TRUE(same_outcome(fast, plain)) << hex(four) << " at " << at;
        }
    });
}

TEST(MarkerBlocks, MatchThePlainMarkerAtEveryPosition) {
    const std::string text = std::string(70, 'a') + std::string(140, '\x88') + std::string(70, 'b');
    const std::string inserts[] = {"\x82", "\r", "\n", "\0"s, "\x1a" "rest", "\t", "\xb1", "\x82\r\n"};
    for (const std::string& insert : inserts) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const std::string input = text.substr(0, at) + insert + text.substr(at);
            const Outcome plain = run_with(input, 0, [] { return mark_runs(ARGUMENT_MARKER); });
            for (const std::size_t path : PATHS) {
                const Outcome fast = run_with(input, 0, [&] { return mark_runs_blocks(ARGUMENT_MARKER, path); });
                ASSERT_TRUE(same_outcome(fast, plain)) << hex(insert) << " at " << at;
            }
        }
    }
}

}  // namespace
