/*
 * Checks the two byte maps first, then single-line conversion, then whole runs of the switched
 * converter, so a failure in an early test explains those behind it. The map tests compare against
 * a private copy of the pairs and against a round trip. The line and run tests walk tables of
 * inputs with their exact outputs, while the long and random inputs are compared with the
 * reference model under both maps. Whole runs go through the fake platform, whose recorded output
 * and exit status are what gets compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "converter.h"
#include "fake_platform.h"
#include "program_runner.h"
#include "reference.h"
#include "tables.h"

using namespace std::string_literals;

namespace {

// The forward table as published, pair by pair: the tests' own copy.
constexpr BytePair PUBLISHED_FORWARD[] = {
    {0x5B, 0xD7}, {0x5D, 0xDD}, {0x61, 0xB1}, {0x62, 0xB2}, {0x63, 0xB3}, {0x64, 0xB4},
    {0x65, 0xB5}, {0x66, 0xB6}, {0x67, 0xB7}, {0x68, 0xB8}, {0x69, 0xB9}, {0x6A, 0xC0},
    {0x6B, 0xC1}, {0x6C, 0xC2}, {0x6D, 0xC3}, {0x6E, 0xC4}, {0x6F, 0xC5}, {0x70, 0xC6},
    {0x71, 0xC7}, {0x72, 0xC8}, {0x73, 0xCD}, {0x74, 0xCE}, {0x75, 0xCF}, {0x76, 0xD0},
    {0x77, 0xD1}, {0x78, 0xD2}, {0x79, 0xD3}, {0x7A, 0xD4}, {0xA4, 0xA5}, {0xA5, 0xA6},
    {0xA6, 0xA7}, {0xA7, 0xA8}, {0xA8, 0xA9}, {0xA9, 0xAA}, {0xAA, 0xAB}, {0xAB, 0xAC},
    {0xAC, 0xAD}, {0xAD, 0xAE}, {0xAE, 0xAF}, {0xC3, 0xBA}, {0xC5, 0xBB}, {0xC6, 0xBC},
    {0xC7, 0xBD}, {0xC8, 0xBE}, {0xCC, 0xCA}, {0xCD, 0xCB}, {0xCE, 0xCC}, {0xCF, 0xD5},
    {0xD1, 0xD6}, {0xD2, 0xD8}, {0xD3, 0xD9}, {0xDB, 0xDA}, {0xDC, 0xDB}, {0xDD, 0xDC},
};

TEST(Tables, ForwardMatchesThePublishedPairsAndIsTheIdentityElsewhere) {
    ByteMap expected{};
    for (std::size_t b = 0; b < BYTE_VALUES; ++b) {
        expected[b] = static_cast<std::uint8_t>(b);
    }
    // Runs after the identity fill, since each pair overwrites its own entry: 0x5B ends as 0xD7,
    // while 0x5C, which has no pair, stays 0x5C.
    for (const BytePair& p : PUBLISHED_FORWARD) {
        expected[p.source] = p.replacement;
    }
    EXPECT_EQ(forward_map, expected);
}

TEST(Tables, ReverseTurnsItsThreeRunsIntoLettersAndNothingElse) {
    for (unsigned b = 0; b < BYTE_VALUES; ++b) {
        // The runs hold 9 + 9 + 8 = 26 bytes. As the round trip through the forward map must
        // return each byte, no two can share a letter, so together they cover a to z exactly once:
        // 0xC0 gives 'j', and 'j' gives 0xC0 again.
        const bool in_runs = (b >= 0xB1 && b <= 0xB9) || (b >= 0xC0 && b <= 0xC8) || (b >= 0xCD && b <= 0xD4);
        if (in_runs) {
            EXPECT_EQ(forward_map[reverse_map[b]], b) << b;
            EXPECT_GE(reverse_map[b], 'a');
            EXPECT_LE(reverse_map[b], 'z');
        } else {
            EXPECT_EQ(reverse_map[b], b) << b;
        }
    }
}

struct ConvertCase {
    const char* name;
    const ByteMap* map;
    std::string in;
    std::string out;
};

// In "\x81\x81" "a" the second 0x81 closes the pair, so the 'a' behind it is converted; taken as a
// new lead byte, it would shield the 'a'. The literal is split because a hex escape would swallow
// the letter. "second pass" shows that converting twice is not harmless: 'm' becomes 0xC3, which a
// further pass turns into 0xBA.
const ConvertCase CONVERT_CASES[] = {
    {"letters", &forward_map, "abc", "\xb1\xb2\xb3"},
    {"pair with a table source second", &forward_map, "\x83\x61\x83\x5b", "\x83\x61\x83\x5b"},
    {"lead then lead forms one pair", &forward_map, "\x81\x81" "a", "\x81\x81\xb1"},
    {"lead byte last", &forward_map, "a\x82", "\xb1\x82"},
    {"each byte looked up once", &forward_map, "\xa4\xa5\xa6\xdb\xdc\xdd", "\xa5\xa6\xa7\xda\xdb\xdc"},
    {"no lead bytes", &forward_map, "\x80\xa0\xfd\xfe\xff", "\x80\xa0\xfd\xfe\xff"},
    {"upper case, digits, brackets", &forward_map, "AZ09[m]", "AZ09\xd7\xc3\xdd"},
    {"second pass", &forward_map, "\xc3\xb1", "\xba\xb1"},
    {"reverse runs", &reverse_map, "\xb1\xc0\xcd\xba\xca\xd5", "ajs\xba\xca\xd5"},
    {"reverse leaves pairs", &reverse_map, "\x82\xb1\x82\xc0", "\x82\xb1\x82\xc0"},
    {"reverse leaves brackets' katakana", &reverse_map, "\xd7\xdd", "\xd7\xdd"},
};

TEST(ConvertLine, Cases) {
    for (const ConvertCase& c : CONVERT_CASES) {
        std::string line = c.in;
        // Works in place and gets no length, so it relies on the NUL that std::string keeps behind
        // its data. The copy leaves the shared table untouched.
        convert_line(reinterpret_cast<unsigned char*>(line.data()), *c.map);
        EXPECT_EQ(line, c.out) << c.name;
    }
}

FakeRun convert(const std::string& input, const ByteMap& map = forward_map) {
    return run_on(input, [&] { end_run(run_switched_converter(map)); });
}

struct RunCase {
    const char* name;
    std::string in;
    std::string out;
};

// In the second case "#again" vanishes though conversion is already off, "@x" turns it on again,
// and the last "abc" gains the CR LF it lacked. The s suffix keeps the bytes behind an embedded
// NUL, which a plain literal would lose.
const RunCase RUN_CASES[] = {
    {"empty input", "", ""},
    {"control lines switch and vanish", "abc\r\n#\r\nabc\r\n#again\r\n@x\r\nabc\r\n@\r\nabc",
     "\xb1\xb2\xb3\r\nabc\r\n\xb1\xb2\xb3\r\n\xb1\xb2\xb3\r\n"},
    {"empty line in either state", "\n#\n\n", "\r\n\r\n"},
    {"blank before #", " #a\n", " #\xb1\r\n"},
    {"NUL ends the text in either state", "a\0b\n#\na\0b\n"s, "\xb1\r\na\r\n"},
    {"NUL first is an empty line", "\0#\n"s, "\r\n"},
    {"CRs dropped, ctrl-z ends", "a\rb\r\r\nc\x1a" "d\n", "\xb1\xb2\r\n\xb3\r\n"},
};

TEST(SwitchedConverter, Cases) {
    for (const RunCase& c : RUN_CASES) {
        const FakeRun run = convert(c.in);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name << "\n got " << hex(run.out);
    }
}

// With --all-lines a line that begins with # or @ is a line like any
// other: converted (the map leaves # and @ as they are), written, and no
// switch for the lines behind it.
const RunCase ALL_LINES_CASES[] = {
    {"first lines", "#ab\r\n@cd\r\nef\r\n", "#\xb1\xb2\r\n@\xb3\xb4\r\n\xb5\xb6\r\n"},
    {"behind text, lines go on converted", "ab\r\n#\r\ncd\n@\nef", "\xb1\xb2\r\n#\r\n\xb3\xb4\r\n@\r\n\xb5\xb6\r\n"},
    {"last line, no line feed", "ab\r\n#cd", "\xb1\xb2\r\n#\xb3\xb4\r\n"},
    {"CRs, NUL and ctrl-z as on any line", "\r#a\0b\r\n@c\x1a" "d\n"s, "#\xb1\r\n@\xb3\r\n"},
};

TEST(SwitchedConverter, AllLinesAreOrdinaryLines) {
    for (const RunCase& c : ALL_LINES_CASES) {
        // Calls run_on directly because convert() has no parameter for the control-line mode.
        const FakeRun run = run_on(c.in, [&] { end_run(run_switched_converter(forward_map, ControlLines::off)); });
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name << "\n got " << hex(run.out);
    }
    const char* const with[] = {"wimbrel", "memo.txt", "--all-lines"};
    // Neither a single dash nor a longer word counts as the option.
    const char* const without[] = {"wimbrel", "-all-lines", "--all-lines2"};
    EXPECT_EQ(control_lines_of(3, with), ControlLines::off);
    EXPECT_EQ(control_lines_of(3, without), ControlLines::on);
    EXPECT_EQ(control_lines_of(1, without), ControlLines::on);
}

// Lines around the 255-byte piece: a pair straddling it, a NUL or a control
// byte behind it, a lead byte last.
TEST(SwitchedConverter, LongLinesAreOneLine) {
    std::vector<std::string> lines;
    for (std::size_t length : {254u, 255u, 256u, 257u, 510u, 511u, 100000u}) {
        for (std::size_t at : {253u, 254u, 255u, 256u, 509u, 510u}) {
            // Skips positions where the two bytes would not fit: length 255 takes only 253, and
            // length 254 takes none.
            if (at + 2 > length) {
                continue;
            }
            std::string line(length, 'a');
            line[at] = '\x82';
            // 'a' as a second byte must stay 0x61. With the lead at index 254 the first 255 bytes
            // end between the two, and a converter that forgot the lead there would write 0xB1.
            line[at + 1] = 'a';
            lines.push_back(line);
            line[at + 1] = '#';
            lines.push_back(line);
            // The '#' from the step before is still behind the NUL. At index 255 it would start a
            // new piece, yet it must neither be written nor act as a switch.
            line[at] = '\0';
            lines.push_back(line);
        }
        std::string tail(length, 'b');
        // A lead byte with nothing behind it must not take the line ending as its second half.
        tail.back() = '\x88';
        lines.push_back(tail);
        // Switches conversion off with a control line that can exceed one piece and must vanish
        // whole; the '@' line after it switches conversion on again, so the next length starts
        // converted.
        lines.push_back("#" + tail);
        lines.push_back("@" + tail);
    }
    std::string input;
    for (const std::string& line : lines) {
        input += line + "\r\n";
    }
    for (const ByteMap* map : {&forward_map, &reverse_map}) {
        EXPECT_EQ(convert(input, *map).out, reference::kana(input, *map));
        // 300 bytes without a line feed make a last line longer than one piece.
        const std::string unterminated = input + std::string(300, 'z');
        EXPECT_EQ(convert(unterminated, *map).out, reference::kana(unterminated, *map));
    }
}

TEST(SwitchedConverter, RandomInputsMatchTheModel) {
    // The fixed seed gives the same inputs on every run, so a mismatch can be repeated.
    std::mt19937 random(2026);
    // The s suffix keeps the characters behind the NUL, and the repeated line feed makes short
    // lines more frequent.
    const std::string alphabet = "ab#@\r\n\n\n\x1a\0\x81\x82\x9f\xe0\xfc\xa4\xc3\xdd\xb1 [z"s;
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t length = random() % 1500;
        for (std::size_t i = 0; i < length; ++i) {
            // Mostly plain bytes, so that long lines and pieces occur.
            input += random() % 4 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        }
        for (const ByteMap* map : {&forward_map, &reverse_map}) {
            ASSERT_EQ(convert(input, *map).out, reference::kana(input, *map)) << hex(input, 2000);
        }
    }
}

TEST(SwitchedConverter, FailedWriteEndsTheRun) {
    reset_world("first\nsecond\n");
    world.character_device[OUTPUT_HANDLE] = true;
    world.fail_write_at = 2;
    const int status = run_fake("Wimbrel", [] { end_run(run_switched_converter(forward_map)); });
    EXPECT_EQ(status, 1);
    // Just 'f' (0x66 to 0xB6) and 'i' (0x69 to 0xB9) got out before the failure; nothing of the
    // second line may follow.
    EXPECT_EQ(world.written[OUTPUT_HANDLE], "\xb6\xb9");
}

}  // namespace
