// hostcode over the fake platform: the record forms both ways, the problems
// and their messages, --substitute, --check, --map, the usage, and faults at
// every kind of platform call.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "code_page.h"
#include "fake_platform.h"
#include "program_runner.h"
#include "run.h"
#include "sjis.h"
#include "targets.h"

namespace {

// Runs the converter in-process through run_hostcode on a fake platform and compares exit status,
// standard output and standard error with what is expected. The global `world` carries the shared
// state: a test resets it, plants files, limits or faults, runs, and reads the result back, so the
// set-up has to stand between reset_world and run_host. Tables of cases fix exact bytes and
// messages, while random texts from fixed seeds check round trips and hold the fast paths to the
// byte-at-a-time path. A HostRun holds its own strings, so the results of several runs can be
// compared although each run starts from a reset world.
struct HostRun {
    int status;
    std::string out;
    std::string err;
};

// Runs hostcode with `args` on the current fake world; `plain` and `target`
// as run_hostcode takes them.
HostRun run_host(const std::vector<std::string>& args, bool plain = false, std::size_t target = TARGET_COUNT) {
    // The program's name takes the place of argv[0]. The other pointers lead into `args`, which
    // outlives the call, so nothing is copied.
    std::vector<const char*> argv{"hostcode"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    // The default `target`, TARGET_COUNT, is one past the last real index and so names no
    // particular kernel; only target_host passes a real one.
    const int status = run_hostcode(static_cast<int>(argv.size()), argv.data(), fake_platform(), plain, target);
    return {status, world.written[OUTPUT_HANDLE], world.written[ERROR_HANDLE]};
}

// For runs that need nothing but arguments and standard input. A test that also plants files or
// faults calls reset_world itself, does its set-up and then calls run_host, since the reset in
// here would come after that set-up.
HostRun host(const std::vector<std::string>& args, const std::string& input) {
    reset_world(input);
    return run_host(args);
}

// Bytes written as hex pairs apart by spaces ("c1 0e 45 d0").
std::string bytes(const char* text) {
    // Collects into a std::string rather than a C string because 0x00 is ordinary data here, as in
    // the record descriptor word 00 06 00 00.
    std::string out;
    for (const char* p = text; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // Two characters are taken at a time, so each byte needs both of its digits: "0e" works, a
        // lone "e" does not. The cast brings values above 0x7F, such as 0xC1, into a char.
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// Japanese text used below, in CP932: 品 (0x9569), 名 (0x96BC), ① (0x8740),
// ② (0x8741) and ∵ twice (0x81E6, and NEC's 0x879A).
const std::string KAN = "\x95\x69";
const std::string JI = "\x96\xbc";
// The tests use this and CIRCLED_2 as characters that IBM930 has no code for: they raise a
// problem, become FE FE under --substitute, or need a line in the map.
const std::string CIRCLED_1 = "\x87\x40";
const std::string CIRCLED_2 = "\x87\x41";

// One row of a table test. `name` serves the failure message alone. `expected` is the whole
// standard output in the two RecordForms tests, but the beginning of standard error in
// TheTextsForm and MalformedHostData.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string expected;
};

// Each row is one run that must succeed silently. In the first, A becomes C1, 0E (SO) opens the
// double-byte run, the two kanji are 45 D0 and 45 F3, 0F (SI) closes the run, B is C2, and 0D 25
// is the record's end. SO and SI thus lengthen a record, which is what the fixed-length rows turn
// on.
TEST(ToHost, RecordForms) {
    const std::string kanji = KAN + JI;
    // The --truncate rows follow from a run needing its SI inside the record. With N = 5, A, SO
    // and one kanji take 4 bytes; the second kanji would make it 7 with the SI, so it is dropped
    // and the SI becomes byte 5. With N = 3, AB leaves one byte where the shortest run needs four,
    // so that byte is padded with 40.
    const Case cases[] = {
        {"a run between SO and SI", {"--to=IBM930"}, "A" + kanji + "B\r\n", bytes("c1 0e 45 d0 45 f3 0f c2 0d 25")},
        {"a run at the line end is closed in its record", {"--to=IBM930"}, "A" + kanji + "\r\nB\r\n",
         bytes("c1 0e 45 d0 45 f3 0f 0d 25 c2 0d 25")},
        {"a bare LF and a stray CR", {"--to=IBM930"}, "A\rB\nC\r\n", bytes("c1 c2 0d 25 c3 0d 25")},
        {"a CR between a lead byte and its second is dropped", {"--to=IBM930"}, "\x95\r\x69\n",
         bytes("0e 45 d0 0f 0d 25")},
        {"the last line has no line end, as in the text", {"--to=IBM930"}, "A\r\n" + kanji,
         bytes("c1 0d 25 0e 45 d0 45 f3 0f")},
        {"Ctrl-Z ends the input", {"--to=IBM930"}, "A\r\nB\x1a" "C\r\n", bytes("c1 0d 25 c2")},
        {"--line-end=nl", {"--to=IBM930", "--line-end=nl"}, "A\r\n\r\n", bytes("c1 15 15")},
        {"--line-end lf, as the next argument", {"--to=IBM930", "--line-end", "lf"}, "A\r\n", bytes("c1 25")},
        {"--line-end=none", {"--to=IBM930", "--line-end=none"}, "A\r\nB\r\n", bytes("c1 c2")},
        {"--reserved: the bytes beside a run become SO and SI", {"--to=IBM930", "--reserved"},
         "A " + kanji + " B\r\n", bytes("c1 0e 45 d0 45 f3 0f c2 0d 25")},
        {"--reserved: two runs, two reserved bytes between", {"--to=IBM930", "--reserved"},
         " " + KAN + "  " + JI + " \r\n", bytes("0e 45 d0 0f 0e 45 f3 0f 0d 25")},
        {"--reserved=$", {"--to=IBM930", "--reserved=$"}, "$" + KAN + "$ $\r\n", bytes("0e 45 d0 0f 40 e0 0d 25")},
        {"--reserved: a run at the end of the input gets its SI", {"--to=IBM930", "--reserved"}, "A " + kanji,
         bytes("c1 0e 45 d0 45 f3 0f")},
        {"fixed: padding and an empty record", {"--to=IBM930", "--record-length=3"}, "AB\r\n\r\n",
         bytes("c1 c2 40 40 40 40")},
        {"fixed: a run whose SI ends just before N", {"--to=IBM930", "--record-length=5"}, KAN + "\r\n",
         bytes("0e 45 d0 0f 40")},
        {"fixed: a run that ends exactly at N", {"--to=IBM930", "--record-length=4"}, KAN + "\r\n",
         bytes("0e 45 d0 0f")},
        {"--truncate: cut inside a run keeps the SI within N", {"--to=IBM930", "--record-length=5", "--truncate"},
         "A" + kanji + "\r\n", bytes("c1 0e 45 d0 0f")},
        {"--truncate: a run that cannot begin is left out", {"--to=IBM930", "--record-length=3", "--truncate"},
         "AB" + kanji + "\r\n", bytes("c1 c2 40")},
        {"--truncate: single bytes cut at N", {"--to=IBM930", "--record-length=2", "--truncate"}, "ABC\r\n",
         bytes("c1 c2")},
        {"--rdw: lengths include the word", {"--to=IBM930", "--rdw"}, "AB\r\n\r\n" + KAN + "\r\n",
         bytes("00 06 00 00 c1 c2 00 04 00 00 00 08 00 00 0e 45 d0 0f")},
        {"several files in turn, - for standard input", {"--to=IBM930", "a.txt", "-"}, "B\r\n",
         bytes("c1 0d 25 c2 0d 25")},
    };
    for (const Case& c : cases) {
        reset_world(c.input);
        // Planted for every row, though one row alone names it. It has no line end, yet its record
        // is closed before standard input follows: A gives C1 0D 25, then B gives C2 0D 25. The
        // last line of the whole input is different and stays open, as the row about the last line
        // shows.
        fake_file("a.txt").bytes = "A";
        const HostRun run = run_host(c.args);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        // Both sides go through hex so that a mismatch prints as readable digits instead of
        // control bytes and EBCDIC.
        EXPECT_EQ(hex(run.out), hex(c.expected)) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
    // A run that ends at N, and one byte after N: the first fits, the second is a problem.
    EXPECT_EQ(hex(host({"--to=IBM930", "--record-length=7"}, "A" + kanji + "\r\n").out),
              hex(bytes("c1 0e 45 d0 45 f3 0f")));
    // The second line needs 1 byte for A, 4 for the kanji and 2 for SO and SI, 7 in all against a
    // limit of 6.
    const HostRun over = host({"--to=IBM930", "--record-length=6"}, "A\r\nA" + kanji + "\r\n");
    EXPECT_EQ(over.status, 1);
    // The record in front of the problem is still written, padded from 1 to 6 bytes with 40.
    EXPECT_EQ(hex(over.out), hex(bytes("c1 40 40 40 40 40")));
    // A record that is too long is a problem of the whole line, so the place has a line number but
    // no column.
    EXPECT_EQ(over.err, "hostcode: -:2: the record is 7 bytes on the host, longer than 6\nhostcode: 1 problem\n");
}

// The way back: a record's end becomes CR LF, and SO and SI vanish unless --reserved turns each
// into the reserved byte. Data behind the last record end gets no CR LF, so C1 25 C2 gives "A", CR
// LF, "B".
TEST(ToPc, RecordForms) {
    // In the fixed-length row with --reserved, C1 0E 45 D0 0F 40 gives A, a space for the SO, the
    // kanji and a space for the SI; the final 40 is padding and goes, but the space made from the
    // SI must stay. In the row behind a window, 70 + 4 + 26 bytes make exactly one record of 100.
    const Case cases[] = {
        {"line records, CR LF behind each", {"--from=IBM930"}, bytes("c1 0e 45 d0 45 f3 0f c2 0d 25 0d 25"),
         "A" + KAN + JI + "B\r\n\r\n"},
        {"a line end without its 0x0D", {"--from=IBM930"}, bytes("c1 25 c2"), "A\r\nB"},
        {"a 0x0D alone is data", {"--from=IBM930"}, bytes("c1 0d c2 0d 25"), "A\rB\r\n"},
        {"--line-end=nl", {"--from=IBM930", "--line-end=nl"}, bytes("c1 15 c2 15"), "A\r\nB\r\n"},
        {"--reserved: SO and SI become the reserved byte", {"--from=IBM930", "--reserved"},
         bytes("c1 0e 45 d0 0f c2 0d 25"), "A " + KAN + " B\r\n"},
        {"--reserved=$", {"--from=IBM930", "--reserved=$"}, bytes("0e 45 d0 0f 0d 25"), "$" + KAN + "$\r\n"},
        {"fixed: the padding goes, the reserved byte stays", {"--from=IBM930", "--record-length=6", "--reserved"},
         bytes("c1 0e 45 d0 0f 40 c2 40 40 40 40 40"), "A " + KAN + " \r\nB\r\n"},
        {"fixed: a whole record of padding", {"--from=IBM930", "--record-length=2"}, bytes("40 40 c1 c2"),
         "\r\nAB\r\n"},
        {"fixed: an empty run keeps none of the padding in front", {"--from=IBM930", "--record-length=3"},
         bytes("40 0e 0f"), "\r\n"},
        {"fixed: so behind a window", {"--from=IBM930", "--record-length=100"},
         std::string(70, '\xc1') + bytes("40 40 0e 0f") + std::string(26, '\x40'), std::string(70, 'A') + "\r\n"},
        {"--rdw", {"--from=IBM930", "--rdw"}, bytes("00 06 00 00 c1 c2 00 04 00 00 00 08 00 00 0e 45 d0 0f"),
         "AB\r\n\r\n" + KAN + "\r\n"},
        {"--line-end=none: one record", {"--from=IBM930", "--line-end=none"}, bytes("c1 25 c2"), "A\nB"},
    };
    for (const Case& c : cases) {
        // Both the output and the status must match; the messages are printed on a failure but not
        // compared.
        const HostRun run = host(c.args, c.input);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(hex(run.out), hex(c.expected)) << c.name;
    }
}

// Characters that come back as they went, for texts made at random.
struct Alphabet {
    // Strings of one byte each here and of two bytes each in `doubles`, so random_text can append
    // either kind in the same way.
    std::vector<std::string> singles;
    std::vector<std::string> doubles;
};

// Takes each PC code to the host page and back and keeps it only when the same code returns. Where
// two PC codes share a host code, at most one of them can pass: on IBM930, 0x879A comes back as
// 0x81E6 and is left out. Without this filter the round-trip test would fail on texts that no
// converter could restore.
Alphabet round_trip_alphabet(const CodePage& page) {
    Alphabet a;
    // Starts above the space. Control codes such as CR, LF, SO, SI and Ctrl-Z would shape the text
    // instead of being data, and a space at a line's end would be lost with the padding of
    // fixed-length records.
    for (unsigned b = 0x21; b < 0x100; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::uint16_t h = host_single(page, byte);
        // A lead byte is left out because in a text it would claim the byte behind it as its
        // second half. The test for NO_CODE has to come before the cast to one byte, which would
        // turn it into some ordinary code.
        if (!is_sjis_lead(byte) && h != NO_CODE && pc_single(page, static_cast<unsigned char>(h)) == b) {
            a.singles.push_back(std::string(1, static_cast<char>(b)));
        }
    }
    for (unsigned code = 0x8140; code < 0x10000; ++code) {
        const std::uint16_t h = host_double(page, static_cast<std::uint16_t>(code));
        // The same test for the two-byte codes; a value that is no character of the page is
        // dropped here by its NO_CODE.
        if (h != NO_CODE && pc_double(page, h) == code) {
            // The high byte goes first, as CP932 text stores it: 0x9569 becomes 95 69.
            a.doubles.push_back(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        }
    }
    return a;
}

// Lines of up to 30 characters in runs of both kinds, in the form burnetto
// writes when `reserved`; no line ends in a space.
std::string random_text(const Alphabet& a, bool reserved, unsigned seed) {
    // The engine's sequence is fixed by the C++ standard and is used directly, without a library
    // distribution, so a seed gives the same text on each run and a failure can be repeated.
    std::mt19937 random(seed);
    std::string text;
    for (int line = 0; line < 300; ++line) {
        // From 0 to 30 characters, so empty lines occur. The longest host record is 76 bytes: 16
        // double-byte characters in 15 runs, 14 single bytes between them and 30 shift codes give
        // 32 + 14 + 30. Every line therefore fits the --record-length=100 of the round trip;
        // raising 31 may break that.
        const int length = static_cast<int>(random() % 31);
        // Starts anew with each line, because a run never crosses a line end; a line that opens
        // with a double-byte character gets its reserved space from the test below.
        bool in_run = false;
        for (int i = 0; i < length; ++i) {
            const bool double_byte = random() % 3 == 0;
            // True on entering and on leaving a run, so one space is put at each border: A, kanji,
            // B becomes A, space, kanji, space, B.
            if (double_byte != in_run && reserved) {
                text += ' ';
            }
            in_run = double_byte;
            text += double_byte ? a.doubles[random() % a.doubles.size()] : a.singles[random() % a.singles.size()];
        }
        // A run that reaches the line's end has no following character to trigger its closing
        // space, so it is added here.
        if (in_run && reserved) {
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

// Converts one text to the host and back with the same options, for each page and record form, and
// asks for the very same bytes. It proves that the two directions agree with each other; the exact
// host bytes are fixed by the RecordForms tests.
TEST(RoundTrip, EveryRecordFormComesBack) {
    const char* forms[][2] = {{"--line-end=crlf", ""}, {"--line-end=nl", ""}, {"--line-end=lf", ""},
                              {"--record-length=100", ""}, {"--rdw", ""}};
    for (const char* page_name : {"IBM930", "IBM939", "IBM1390", "IBM1399"}) {
        // Made for each page, since the codes that survive the trip depend on the page's own
        // tables.
        const Alphabet alphabet = round_trip_alphabet(*find_code_page(page_name));
        for (const bool reserved : {false, true}) {
            const std::string text = random_text(alphabet, reserved, 7);
            for (const auto& form : forms) {
                std::vector<std::string> to{std::string("--to=") + page_name, form[0]};
                std::vector<std::string> from{std::string("--from=") + page_name, form[0]};
                if (reserved) {
                    to.push_back("--reserved");
                    from.push_back("--reserved");
                }
                const HostRun there = host(to, text);
                // An assertion that ends the test, because the way back means nothing when the way
                // there failed.
                ASSERT_EQ(there.status, 0) << page_name << " " << form[0] << "\n" << there.err;
                const HostRun back = host(from, there.out);
                EXPECT_EQ(back.status, 0) << page_name << " " << form[0] << "\n" << back.err;
                // Compared inside EXPECT_TRUE so that a failure prints the page and form rather
                // than two texts of 300 lines.
                EXPECT_TRUE(back.out == text) << page_name << " " << form[0] << (reserved ? " --reserved" : "");
                // --reserved keeps every record's length.
                if (reserved && std::string(form[0]) == "--rdw") {
                    // Each of the 300 lines loses its CR LF, 2 bytes, and gains a descriptor word
                    // of 4. SO and SI take the place of the two reserved spaces one for one, so
                    // nothing else changes the size.
                    EXPECT_EQ(there.out.size(), text.size() - 2 * 300 + 4 * 300) << page_name;
                }
            }
        }
    }
}

TEST(Problems, EveryPlaceInOnePassAndTheRecordsInFront) {
    const std::string text = "ok\r\n" + CIRCLED_1 + " and " + CIRCLED_2 + "\r\nlater\r\n" + CIRCLED_1 + "\r\n";
    const HostRun run = host({"--to=IBM930"}, text);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(hex(run.out), hex(bytes("77 73 0d 25")));
    EXPECT_EQ(run.err,
              "hostcode: -:2:1: \u2460 (0x8740) has no code in IBM930\n"
              "hostcode: -:2:7: \u2461 (0x8741) has no code in IBM930\n"
              "hostcode: -:4:1: \u2460 (0x8740) has no code in IBM930\n"
              "hostcode: 2 codes in 3 places have no code in IBM930\n");
}

TEST(Problems, AfterTenPlacesOfACodeTheRestAreCounted) {
    std::string text;
    for (int i = 0; i < 14; ++i) {
        text += "x" + CIRCLED_1 + "\r\n";
    }
    const HostRun run = host({"--to=IBM930"}, text);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("hostcode: -:10:2: \u2460 (0x8740)"), std::string::npos);
    EXPECT_EQ(run.err.find("hostcode: -:11:2:"), std::string::npos);
    // One string over both lines, so the search also proves that the summary with the full count
    // of 14 follows directly behind the line for the remainder.
    EXPECT_NE(run.err.find("hostcode: \u2460 (0x8740) has no code in IBM930, in 4 more places\n"
                           "hostcode: 1 code in 14 places has no code in IBM930\n"),
              std::string::npos)
        << run.err;
}

// Problems of the text itself rather than of a code the page lacks. A missing reserved byte in
// front is reported at the run's first character, one behind at the place where it should stand:
// in space, kanji, A, that is column 3.
TEST(Problems, TheTextsForm) {
    const Case cases[] = {
        {"a lead byte in front of a line feed", {"--to=IBM930"}, "A\x95\r\nB\r\n",
         "hostcode: -:1:2: 0x95 has no second byte\n"},
        {"a lead byte at the end of the input", {"--to=IBM930"}, "A\x95", "hostcode: -:1:2: 0x95 has no second byte\n"},
        {"SO in the text", {"--to=IBM930"}, "A\x0e\r\n",
         "hostcode: -:1:2: 0x0E is the host's shift-out (SO) and cannot pass as data\n"},
        {"SI in the text", {"--to=IBM930"}, "\x0f\r\n",
         "hostcode: -:1:1: 0x0F is the host's shift-in (SI) and cannot pass as data\n"},
        {"--reserved: no byte in front", {"--to=IBM930", "--reserved"}, "A" + KAN + " \r\n",
         "hostcode: -:1:2: a double-byte run without its reserved byte in front\n"},
        {"--reserved: no byte behind", {"--to=IBM930", "--reserved"}, " " + KAN + "A\r\n",
         "hostcode: -:1:3: a double-byte run without its reserved byte behind\n"},
        {"--reserved: a line feed behind the run", {"--to=IBM930", "--reserved"}, " " + KAN + "\r\n",
         "hostcode: -:1:3: a double-byte run without its reserved byte behind\n"},
        {"--reserved: a run at a line's start", {"--to=IBM930", "--reserved"}, KAN + " \r\n",
         "hostcode: -:1:1: a double-byte run without its reserved byte in front\n"},
        {"--rdw: a record too long", {"--to=IBM930", "--rdw"}, std::string(32757, 'A') + "\r\n",
         "hostcode: -:1: the record is 32757 bytes on the host, longer than 32756\n"},
    };
    for (const Case& c : cases) {
        const HostRun run = host(c.args, c.input);
        EXPECT_EQ(run.status, 1) << c.name;
        // Each of these problems lies in the first record, so there is no record in front of it to
        // write.
        EXPECT_EQ(run.out, "") << c.name;
        // Only the beginning is compared; the summary, and in some rows further problems, come
        // behind it.
        EXPECT_EQ(run.err.substr(0, c.expected.size()), c.expected) << c.name;
    }
    // The reserved byte of the line in front is no reserved byte of this one.
    const HostRun next_line = host({"--to=IBM930", "--reserved"}, "A \r\n" + KAN + " \r\n");
    EXPECT_EQ(next_line.status, 1);
    EXPECT_EQ(hex(next_line.out), hex(bytes("c1 40 0d 25")));
}

// Places are given as a record, counted from 1, and an offset in it, counted from 0. In C1 0E 45
// D0 the bytes are at 0 to 3, so an SO that is never closed is reported at 4, the record's end.
// Under --rdw the offset counts data without the descriptor word: 00 08 00 00 promises 4 data
// bytes, and input that ends after one of them is reported at offset 1.
TEST(Problems, MalformedHostData) {
    const Case cases[] = {
        {"SO without SI at a record's end", {"--from=IBM930"}, bytes("c1 0d 25 c1 0e 45 d0 0d 25"),
         "hostcode: -: record 2, offset 4: SO without SI at the record's end\n"},
        {"SO inside a run", {"--from=IBM930"}, bytes("0e 45 d0 0e 45 d0 0f"),
         "hostcode: -: record 1, offset 3: SO inside a double-byte run\n"},
        {"a double-byte code CP932 lacks", {"--from=IBM930"}, bytes("c1 0e fe fe 0f 25"),
         "hostcode: -: record 1, offset 2: 0xFEFE has no code in CP932\n"},
        {"an odd byte count before SI", {"--from=IBM930"}, bytes("0e 45 d0 45 0f 25"),
         "hostcode: -: record 1, offset 3: an odd number of bytes in a double-byte run\n"},
        {"a bad RDW", {"--from=IBM930", "--rdw"}, bytes("00 05 00 00 c1 00 03 00 00"),
         "hostcode: -: record 2, offset 0: a bad record descriptor word 0x00030000\n"},
        {"an RDW whose record the input cuts", {"--from=IBM930", "--rdw"}, bytes("00 08 00 00 c1"),
         "hostcode: -: record 1, offset 1: the input ends inside a record, at byte 1\n"},
        {"a fixed record the input cuts", {"--from=IBM930", "--record-length=4"}, bytes("c1 c2 c3 c4 c1"),
         "hostcode: -: record 2, offset 1: the input ends inside a record, at byte 1\n"},
    };
    for (const Case& c : cases) {
        const HostRun run = host(c.args, c.input);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err.substr(0, c.expected.size()), c.expected) << c.name << "\n" << run.err;
    }
    // The records in front of the first problem, and nothing after it.
    EXPECT_EQ(host({"--from=IBM930"}, bytes("c1 0d 25 0e 45 0f 0d 25 c2 0d 25")).out, "A\r\n");
    // The word 00 05 00 00 covers itself and one data byte. The next one gives a length of 3, less
    // than the word's own 4, so the well-formed record behind it is not written either.
    EXPECT_EQ(host({"--from=IBM930", "--rdw"}, bytes("00 05 00 00 c1 00 03 00 00 00 05 00 00 c2")).out, "A\r\n");
}

// Status 3 tells a conversion that replaced something from a good one, 0, and a failed one, 1. The
// messages still name each place that was replaced.
TEST(Substitute, LengthsHoldAndTheStatusIsItsOwn) {
    const HostRun to = host({"--to=IBM930", "--substitute", "--reserved"}, "A " + CIRCLED_1 + " \x0e\r\n");
    EXPECT_EQ(to.status, 3);
    // Six bytes of text become six on the host: C1 for A, 0E and 0F for the reserved spaces, FE FE
    // for the circled digit and 3F for the SO byte, which cannot pass as data.
    EXPECT_EQ(hex(to.out), hex(bytes("c1 0e fe fe 0f 3f 0d 25")));
    EXPECT_EQ(to.err,
              "hostcode: -:1:3: \u2460 (0x8740) has no code in IBM930\n"
              "hostcode: -:1:5: 0x0E is the host's shift-out (SO) and cannot pass as data\n"
              "hostcode: 2 codes in 2 places have no code in IBM930: substituted\n");
    const HostRun back = host({"--from=IBM930", "--substitute"}, bytes("c1 0e fe fe 0f ff 25"));
    EXPECT_EQ(back.status, 3);
    // FE FE becomes FC FC and FF becomes 7F. Without --reserved, SO and SI leave nothing behind,
    // and 25 becomes CR LF.
    EXPECT_EQ(hex(back.out), hex(bytes("41 fc fc 7f 0d 0a")));
    // A problem of the form stays a problem.
    const HostRun form = host({"--to=IBM930", "--substitute", "--reserved"}, "A" + CIRCLED_1 + " \r\n");
    // The circled digit follows A directly, without the reserved byte that --reserved requires. A
    // substitute repairs a code, not the form of the text, so the run fails with 1 and writes
    // nothing.
    EXPECT_EQ(form.status, 1);
    EXPECT_EQ(form.out, "");
    // The option alone does not change the status; something must really have been replaced.
    EXPECT_EQ(host({"--to=IBM930", "--substitute"}, "AB\r\n").status, 0);
}

// --truncate: what lies behind the cut never reaches the host, so it raises
// no problem and takes no part in the status; what lies in front is
// reported as without the cut, and the lines behind count as before.
TEST(Truncate, OnlyWhatReachesTheHostHasProblems) {
    // A second code of a character that CP932 holds twice, used in the --check rows since it
    // converts well but does not return as it was.
    const std::string NEC_BECAUSE = "\x87\x9a";  // ∵, back as JIS's 0x81E6
    const std::string summary_1 = "hostcode: 1 code in 1 place has no code in IBM930\n";
    // The rows differ in which side of N a problem falls on. With N = 4, A plus SO, two bytes and
    // SI would need 5, so the circled digit never reaches the host and raises nothing. With N = 5
    // it ends exactly at the limit and is reported. `err` is compared as a whole, so a stray
    // message for something behind the cut fails the row.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expected;
        int status;
        std::string err;
    } cases[] = {
        {"a code the page lacks behind the cut", {"--record-length=3"}, "ABCDEF" + CIRCLED_1 + "\r\n",
         bytes("c1 c2 c3"), 0, ""},
        {"a character that would fit but for its SI", {"--record-length=4"}, "A" + CIRCLED_1 + "\r\n",
         bytes("c1 40 40 40"), 0, ""},
        {"a code the page lacks in front of the cut", {"--record-length=5"}, "A" + CIRCLED_1 + "BCDEF\r\n", "", 1,
         "hostcode: -:1:2: \u2460 (0x8740) has no code in IBM930\n" + summary_1},
        {"the lines behind a cut record count as before", {"--record-length=5"},
         "ABCDEF" + CIRCLED_2 + "\r\nX" + CIRCLED_1 + "\r\n", bytes("c1 c2 c3 c4 c5"), 1,
         "hostcode: -:2:2: \u2460 (0x8740) has no code in IBM930\n" + summary_1},
        {"--substitute: behind the cut, no status of its own", {"--record-length=3", "--substitute"},
         "ABC" + CIRCLED_1 + "\r\n", bytes("c1 c2 c3"), 0, ""},
        {"--substitute: in front of the cut, as without it", {"--record-length=6", "--substitute"},
         "A" + CIRCLED_1 + "BCD\r\n", bytes("c1 0e fe fe 0f c2"), 3,
         "hostcode: -:1:2: \u2460 (0x8740) has no code in IBM930\n"
         "hostcode: 1 code in 1 place has no code in IBM930: substituted\n"},
        {"a shift byte and a lone lead behind the cut", {"--record-length=2"}, "AB\x0e\r\nAB\x95\r\n",
         bytes("c1 c2 c1 c2"), 0, ""},
        {"a lone lead in front of the cut", {"--record-length=5"}, "A\x95\r\n", "", 1,
         "hostcode: -:1:2: 0x95 has no second byte\nhostcode: 1 problem\n"},
        {"--reserved: a run without its byte in front, behind the cut", {"--record-length=2", "--reserved"},
         "AB" + KAN + " \r\n", bytes("c1 c2"), 0, ""},
        {"--reserved: the run's SI at N, its byte behind missing", {"--record-length=4", "--reserved"},
         " " + KAN + "A\r\n", bytes("0e 45 d0 0f"), 0, ""},
        {"--check: what is cut is not checked", {"--record-length=2", "--check"}, "AB" + NEC_BECAUSE + "\r\n", "", 0,
         ""},
        {"--check: in front of the cut, checked", {"--record-length=5", "--check"}, "A" + NEC_BECAUSE + "\r\n", "", 1,
         "hostcode: -:1:2: \u2235 (0x879A) comes back from IBM930 as \u2235 (0x81E6)\n"
         "hostcode: 1 code in 1 place would not come back as it is\n"},
        {"a cut record that ends with its file", {"--record-length=2", "a.txt", "-"}, "D\r\n",
         bytes("c1 c2 c4 40"), 0, ""},
    };
    for (const auto& c : cases) {
        reset_world(c.input);
        // Ends inside the part that is cut and has no line end. The record must still be closed at
        // the end of the file, so that the D from standard input begins a record of its own: C1
        // C2, then C4 40.
        fake_file("a.txt").bytes = "ABC" + CIRCLED_1;
        // Options common to all rows; a row adds its record length and whatever else it needs.
        std::vector<std::string> args{"--to=IBM930", "--truncate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun run = run_host(args);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_EQ(hex(run.out), hex(c.expected)) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
    }
    // A replacement of the map is cut between its codes, and reported when
    // its first code reaches the host.
    reset_world("A" + CIRCLED_1 + "\r\n");
    fake_file("map.txt").bytes = CIRCLED_1 + " \"(1)\"\r\n";
    // The map gives three single bytes, 4D F1 5D. A takes the first of the 3 places, so two codes
    // of the replacement fit and the last is cut.
    EXPECT_EQ(hex(run_host({"--to=IBM930", "--record-length=3", "--truncate", "--map=map.txt"}).out),
              hex(bytes("c1 4d f1")));
    reset_world("AB" + CIRCLED_1 + "\r\nABC" + CIRCLED_1 + "\r\n");
    fake_file("map.txt").bytes = CIRCLED_1 + " \"(1)\"\r\n";
    EXPECT_EQ(run_host({"--to=IBM930", "--record-length=3", "--truncate", "--check", "--map=map.txt"}).err,
              "hostcode: -:1:3: \u2460 (0x8740) is replaced by the map\n"
              "hostcode: 1 code in 1 place would not come back as it is\n");
}

// With --check nothing is written, and the status is 1 as soon as one character would not return
// as the same code. This is stricter than a plain conversion, which accepts the second code for
// the same character without a message.
TEST(Check, ReportsWhatWouldNotComeBack) {
    // ∵ has two codes: NEC's 0x879A comes back as JIS's 0x81E6.
    const HostRun run = host({"--to=IBM930", "--check"}, "\x81\xe6 \x87\x9a " + CIRCLED_1 + "\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "hostcode: -:1:3: \u2235 (0x879A) comes back from IBM930 as \u2235 (0x81E6)\n"
              "hostcode: -:1:5: \u2460 (0x8740) has no code in IBM930\n"
              "hostcode: 2 codes in 2 places would not come back as they are\n");
    const HostRun clean = host({"--to=IBM930", "--check"}, "A " + KAN + "\r\n");
    EXPECT_EQ(clean.status, 0);
    // Joined into one string, so a single comparison shows that both streams are empty.
    EXPECT_EQ(clean.out + clean.err, "");
    // A character the map replaces does not come back either.
    reset_world(CIRCLED_1 + "\r\n");
    fake_file("map.txt").bytes = CIRCLED_1 + " \"(1)\"\r\n";
    EXPECT_EQ(run_host({"--to=IBM930", "--check", "--map=map.txt"}).err,
              "hostcode: -:1:1: \u2460 (0x8740) is replaced by the map\n"
              "hostcode: 1 code in 1 place would not come back as it is\n");
}

// The map is asked before the page's own table, and shift codes are added around double-byte
// replacements. For "(①) ②" that gives 4D, F1 for the digit, 5D, 40, and then 0E 40 40 0F C1 for
// the mixed replacement 0x4040 0xC1.
TEST(Map, ReplacementsOfBothForms) {
    reset_world("(" + CIRCLED_1 + ") " + CIRCLED_2 + "\r\n");
    // Covers the forms a map may take: whole-line and trailing comments, an empty line, a
    // character or its hex code as the first field, a space or a tab between the fields, and both
    // kinds of line end.
    fake_file("map.txt").bytes = "# site table\r\n" + CIRCLED_1 + " \"1\"  # a comment\r\n\r\n"
                                 "0x8741\t0x4040 0xC1\n";
    const HostRun run = run_host({"--to=IBM930", "--map=map.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hex(run.out), hex(bytes("4d f1 5d 40 0e 40 40 0f c1 0d 25")));
    // Under --reserved a replacement of another width changes the record's length.
    reset_world(" " + CIRCLED_1 + KAN + " \r\n");
    fake_file("map.txt").bytes = "0x8740 \"(1)\"\r\n";
    // The six bytes of text become seven before the line end. The replaced character is now
    // single-byte, so the SO moves behind it, directly in front of the kanji, and the reserved
    // space that opened the run leaves no byte of its own.
    EXPECT_EQ(hex(run_host({"--to=IBM930", "--reserved", "--map=map.txt"}).out),
              hex(bytes("4d f1 5d 0e 45 d0 0f 0d 25")));
}

// A bad map ends the run before any input is converted, hence the empty output although the input
// "A" is good.
TEST(Map, BadLinesAreNamed) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"0x87 \"x\"", "the first field is not one CP932 character or its code"},
        {"AB \"x\"", "the first field is not one CP932 character or its code"},
        {"A", "no replacement after the character"},
        {"A \"x", "the text has no closing double quote"},
        {"A \"\\n\"", "only \\\" and \\\\ are escapes"},
        {"A \"\x87\x40\"", "the text holds a character that the code page lacks"},
        {"A 0x0E", "0x0E and 0x0F are shift codes, put in as needed"},
        {"A 0x4000", "not a double-byte host code (0x4040, or two bytes 0x41 to 0xFE)"},
        {"A 0x123", "a replacement is PC text in double quotes or host codes 0xHH and 0xHHHH"},
        {"A \"x\"y", "something stands behind the closing double quote"},
    };
    for (const auto& c : cases) {
        reset_world("A\r\n");
        // The comment in front puts the bad line second, so the 2 in the message shows that lines
        // without a replacement are counted too.
        fake_file("m").bytes = std::string("# first\r\n") + c.line + "\r\n";
        const HostRun run = run_host({"--to=IBM930", "--map=m"});
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_EQ(run.err, std::string("hostcode: m:2: ") + c.message + "\n") << c.line;
    }
    reset_world("A\r\n");
    fake_file("m").bytes = "A \"a\"\r\nA \"b\"\r\n";
    // A repeated character is refused; neither the first nor the last replacement silently wins.
    EXPECT_EQ(run_host({"--to=IBM930", "--map=m"}).err, "hostcode: m:2: a second replacement for the same character\n");
}

// Wrong usage has a status of its own, 2, so a caller can tell it from a problem in the data. The
// rows cover a missing or unknown page, conflicting options, values out of range, options without
// their value, and those that need another option or the other direction.
TEST(Usage, BadArgumentsGetTheUsageAndStatusTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--to=IBM999"},
        {"--to=IBM930", "--from=IBM930"},
        {"--to=IBM930", "--bogus"},
        {"--to=IBM930", "-x"},
        {"--to=IBM930", "--reserved=x"},
        {"--to=IBM930", "--line-end=cr"},
        {"--to=IBM930", "--record-length=0"},
        {"--to=IBM930", "--record-length=32757"},
        {"--to=IBM930", "--truncate"},
        {"--to=IBM930", "--rdw", "--record-length=80"},
        {"--to=IBM930", "--rdw", "--line-end=nl"},
        {"--from=IBM930", "--check"},
        {"--to=IBM930", "--check", "-o", "out"},
        {"--to=IBM930", "-o"},
        {"--to=IBM930", "--output="},
        {"--to=IBM930", "-o", ""},
        {"--to=IBM930", "--re"},  // --record-length or --reserved
    };
    for (const auto& args : bad) {
        const HostRun run = host(args, "A\r\n");
        // Names the row by its last argument; the first row has none, and back() on an empty
        // vector is undefined.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_EQ(run.out, "");
        // The line feed in the search text proves that a message of its own stands in front of the
        // usage.
        EXPECT_NE(run.err.find("\nUsage: hostcode --to=PAGE"), std::string::npos) << run.err;
    }
    // The page's name may be in lower case, and a long option may be shortened as long as it stays
    // unique: --sub and --line are accepted where --re is not.
    EXPECT_EQ(host({"--to=ibm939", "--sub", "--line=lf"}, "A\r\n").status, 0);
    const HostRun help = host({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    // rfind limited to position 0 tests for a prefix. Help that was asked for goes to standard
    // output with status 0, not to standard error.
    EXPECT_EQ(help.out.rfind("Usage: hostcode", 0), 0u);
    char target[256];
    // The second line of --version depends on the processor, so the expected text is asked of the
    // same function instead of being written down.
    describe_run_target(target, sizeof target);
    EXPECT_EQ(host({"--version"}, "").out, "hostcode (sjis-filters) " SJIS_VERSION "\n" + std::string(target) + "\n");
}

TEST(Faults, AFailedWriteEndsTheRunWithAMessage) {
    reset_world("A\r\n");
    // Counted from 0, so the very first write fails; the message takes its reason from error_text.
    world.fail_write_at = 0;
    world.error_text = "disk full";
    const HostRun run = run_host({"--to=IBM930"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "hostcode: write error: disk full\n");
    // Interruptions and short writes are no failures.
    reset_world("A " + KAN + " B\r\n");
    // The hardest transport that is still no failure: interrupted calls, and one byte for each
    // read and write. The two bytes of the kanji arrive in separate reads, so the converter has to
    // carry its state across them.
    world.interrupt_each = true;
    world.write_limit = 1;
    world.read_limit = 1;
    EXPECT_EQ(hex(run_host({"--to=IBM930", "--reserved"}).out), hex(bytes("c1 0e 45 d0 0f c2 0d 25")));
}

TEST(Faults, OutputFileAppearsOnlyOnSuccess) {
    // Success: the file is written beside and renamed.
    reset_world("A\r\n");
    fake_file("host.dat").bytes = "old";
    EXPECT_EQ(run_host({"--to=IBM930", "-o", "host.dat"}).status, 0);
    EXPECT_EQ(hex(fake_file("host.dat").bytes), hex(bytes("c1 0d 25")));
    // Asked through fake_file_exists, as fake_file is also what the tests use to plant a file.
    EXPECT_FALSE(fake_file_exists("host.dat.part"));
    // A problem, a failed write, a failed rename: no file, the old one kept.
    for (const int fault : {0, 1, 2}) {
        // Fault 0 is a problem in the input, 1 a failed write and 2 a failed rename after a good
        // conversion. They strike at different stages, but each must leave the old file as it was
        // and remove the temporary one.
        reset_world(fault == 0 ? "A" + CIRCLED_1 + "\r\n" : std::string("A\r\n"));
        fake_file("host.dat").bytes = "old";
        if (fault == 1) {
            world.fail_write_at = 0;
        }
        if (fault == 2) {
            world.rename_error = 13;
        }
        world.error_text = "denied";
        const HostRun run = run_host({"--to=IBM930", "--output=host.dat"});
        EXPECT_EQ(run.status, 1) << fault;
        if (fault == 2) {
            EXPECT_EQ(run.err, "hostcode: host.dat: cannot rename the finished file to it: denied\n");
        }
        EXPECT_EQ(fake_file("host.dat").bytes, "old") << fault;
        EXPECT_FALSE(fake_file_exists("host.dat.part")) << fault;
    }
    // A partial file of an earlier run is left alone: the next name is taken.
    reset_world("A\r\n");
    // Stands for a file that the run does not own. The output then goes through another temporary
    // name, host.dat.part1, which must be gone again after the rename.
    fake_file("host.dat.part").bytes = "other";
    // The name joined directly to the -o is accepted as well as one in the next argument.
    EXPECT_EQ(run_host({"--to=IBM930", "-ohost.dat"}).status, 0);
    EXPECT_EQ(fake_file("host.dat.part").bytes, "other");
    EXPECT_FALSE(fake_file_exists("host.dat.part1"));
}

// -o follows a link to its file, writes a device as it stands, and gives a
// file it replaces that file's permissions; each platform call can fail.
TEST(Faults, OutputThroughLinksOntoDevicesAndWithPermissions) {
    reset_world("A\r\n");
    fake_file("link").link = "folder/real";
    fake_file("folder/real").bytes = "old";
    fake_file("folder/real").mode = 0600;
    EXPECT_EQ(run_host({"--to=IBM930", "-o", "link"}).status, 0);
    // The rename must hit the file the link leads to. Renaming onto "link" itself would replace
    // the link by a plain file and leave the old data in folder/real.
    EXPECT_EQ(hex(fake_file("folder/real").bytes), hex(bytes("c1 0d 25")));
    // The new content arrives in a new file, so the mode has to be carried over from the one it
    // replaces.
    EXPECT_EQ(fake_file("folder/real").mode, 0600u);
    EXPECT_EQ(fake_file("link").link, "folder/real") << "the link stays";
    EXPECT_FALSE(fake_file_exists("link.part") || fake_file_exists("folder/real.part"));
    EXPECT_TRUE(world.termination_caught);

    // A device takes the records in front of a problem, and stays.
    reset_world("A\r\n" + CIRCLED_1 + "\r\n");
    // What is neither a plain file nor a folder cannot be replaced by a rename, so it is written
    // directly. That is why the first record is there although the run fails, unlike for a file.
    fake_file("device").kind = FileKind::other;
    EXPECT_EQ(run_host({"--to=IBM930", "-o", "device"}).status, 1);
    EXPECT_EQ(hex(fake_file("device").bytes), hex(bytes("c1 0d 25")));
    EXPECT_FALSE(fake_file_exists("device.part"));

    reset_world("");
    fake_file("folder").kind = FileKind::folder;
    EXPECT_EQ(run_host({"--to=IBM930", "-o", "folder"}).err, "hostcode: folder: is a folder\n");

    // `set` is a plain function pointer; the lambdas convert to it because they capture nothing
    // and reach `world` as a global.
    const struct {
        const char* name;
        void (*set)();
        const char* err;
    } faults[] = {
        {"link", [] { world.link_error = 40; }, "hostcode: link: cannot follow the link: denied\n"},
        {"device", [] { world.fail_open = "device"; }, "hostcode: device: cannot open: denied\n"},
        {"folder/real", [] { world.permissions_error = 1; },
         "hostcode: folder/real: cannot give the new file the permissions of the old: denied\n"},
        // The temporary file cannot be made: the message names the user's file.
        {"new.dat", [] { world.fail_open = "new.dat.part"; }, "hostcode: new.dat: cannot make the file: denied\n"},
    };
    for (const auto& f : faults) {
        reset_world("A\r\n");
        fake_file("link").link = "folder/real";
        fake_file("folder/real").bytes = "old";
        fake_file("device").kind = FileKind::other;
        world.error_text = "denied";
        // Has to follow reset_world, which would otherwise wipe the fault out again.
        f.set();
        const HostRun run = run_host({"--to=IBM930", "-o", f.name});
        EXPECT_EQ(run.status, 1) << f.name;
        EXPECT_EQ(run.err, f.err);
        EXPECT_EQ(fake_file("folder/real").bytes, "old") << f.name;
        EXPECT_EQ(fake_file("device").bytes, "") << f.name;
        // Whichever step fails, neither a temporary file nor a half-made new.dat may be left
        // behind.
        for (const char* made : {"folder/real.part", "link.part", "new.dat", "new.dat.part", "device.part"}) {
            EXPECT_FALSE(fake_file_exists(made)) << f.name << ": " << made;
        }
    }
}

TEST(Faults, InputsThatCannotBeReadOrAreTheOutput) {
    reset_world("");
    fake_file("in.txt").bytes = "A\r\n";
    // The names are compared as files before anything is written; the next check shows that the
    // input kept its content.
    EXPECT_EQ(run_host({"--to=IBM930", "in.txt", "-o", "in.txt"}).err,
              "hostcode: in.txt: the input file is the output file\n");
    EXPECT_EQ(fake_file("in.txt").bytes, "A\r\n");
    reset_world("A\r\n");
    // The same conflict without any name: standard input and the output are one file, as when a
    // shell redirects both to it.
    world.same_as_output = INPUT_HANDLE;
    const HostRun same = run_host({"--to=IBM930"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.out, "");
    reset_world("");
    world.error_text = "no such file";
    const HostRun missing = run_host({"--to=IBM930", "none.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "hostcode: none.txt: cannot open: no such file\n");
    reset_world("A\r\nB\r\n");
    world.read_limit = 3;
    world.fail_read_at = 1;
    world.error_text = "I/O error";
    const HostRun failed = run_host({"--to=IBM930"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "hostcode: -: read error: I/O error\n");
}

// Lets the allocations 0 to 4 fail in turn, one in each run. Each must end in the same message and
// status 1, so the run has to make at least five allocations, and none of them may go unchecked.
TEST(Faults, NoMemoryIsAMessage) {
    for (long at = 0; at < 5; ++at) {
        reset_world("A\r\n");
        world.fail_allocation_at = at;
        const HostRun run = run_host({"--to=IBM930"});
        EXPECT_EQ(run.status, 1) << at;
        EXPECT_EQ(run.err, "hostcode: out of memory\n") << at;
    }
}

}  // namespace

namespace {

// Random text: pieces that are runs of single bytes (kinds 0 to 6), runs of
// double-byte codes (7 to 13, with `frame` in front and behind), each
// shorter than `longest`, and what `between` gives for the others (an empty
// run's piece too).
template <typename Between>
std::string runs_text(std::mt19937& random, std::size_t pieces, const std::string& singles,
                      const std::vector<std::string>& doubles, std::size_t longest, const std::string& frame,
                      Between&& between) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Of 16 kinds, 7 give single bytes, 7 double-byte runs and 2 go straight to `between`, so
        // the text is mostly runs with now and then something else.
        const unsigned kind = random() % 16;
        // From 0 to longest - 1: a `longest` of 10 gives runs of up to 9 characters.
        const std::size_t length = random() % longest;
        if (kind < 7) {
            for (std::size_t j = 0; j < length; ++j) {
                text += singles[random() % singles.size()];
            }
        } else if (kind < 14 && length > 0) {
            // Reached with at least one character to come. An empty run would leave two frame
            // bytes with nothing between them, so it is sent to `between` instead.
            text += frame;
            for (std::size_t j = 0; j < length; ++j) {
                text += doubles[random() % doubles.size()];
            }
            text += frame;
        } else {
            text += between(kind);
        }
    }
    return text;
}

// Random text for holding the tight loops to the byte-at-a-time path: runs
// of single bytes and of double-byte codes of every length up to 9, with
// line ends, CRs, reserved bytes, shift codes, codes the pages lack, lone
// leads and stray bytes between them, anywhere; `clean`: only line ends and
// CRs between the runs (and, `framed`, a space in front of and behind each
// double-byte run), so that a run with --substitute goes to the end.
std::string adversarial_text(std::mt19937& random, std::size_t pieces, bool clean, bool framed = false) {
    const std::string singles = "Ab1 $\xb1\xdf~\x7f\x80\xa0\xfd\xff\t";
    // Mixes codes that convert, codes that IBM930 lacks, and both codes of one character, so that
    // neighbours inside one run take different ways through the converter.
    const std::vector<std::string> doubles{KAN, JI, CIRCLED_1, CIRCLED_2, "\x81\x40", "\x81\xe6", "\x87\x9a",
                                           "\xed\x40", "\xfa\x55", "\x82\xa0", "\x84\xbf", "\xfc\xfc"};
    const std::vector<std::string> odd{"\r\n", "\n", "\r", "\x0e", "\x0f", "\x81", "\x81\n", "\x95\r\n",
                                       "\x81\x0a", "\x82\x20", "\x00", "\x1a"};
    // The frame makes the text fit for --reserved; without it, a double-byte run would stop such a
    // text at its first problem.
    return runs_text(random, pieces, singles, doubles, 10, framed ? " " : "", [&](unsigned kind) -> std::string {
        // Kind 14 gives a piece each time, the others in 7 of 8 cases; the empty rest lets two
        // runs meet directly.
        if (random() % 8 != 0 || kind == 14) {
            // The first three entries are the line ends and the CR, so a clean text draws from
            // these alone.
            const std::string& o = odd[random() % (clean ? 3 : odd.size())];
            // Ctrl-Z ends the text: seldom.
            return o == "\x1a" && random() % 4 != 0 ? "\n" : o;
        }
        return "";
    });
}

// PC text that every page converts without a problem, for the way back:
// single bytes, runs of kanji, the three characters that the host keeps in
// single bytes (and that come back by the byte-at-a-time path), line ends;
// `frame`: burnetto's form, that byte in front of and behind each run (0:
// none).
std::string exchange_text(std::mt19937& random, std::size_t pieces, char frame) {
    const std::string singles = "Ab1 $~.\xb1\xdf\xa1";
    const std::vector<std::string> doubles{KAN, JI, "\x81\x40", "\x82\xa0", "\x84\x40", "\x88\x9f", "\x98\x72"};
    const std::vector<std::string> kept_single{"\x81\x91", "\x81\x92", "\x81\xca"};
    // A count of 0 gives an empty frame, so the null character that stands for "none" never gets
    // into the text.
    return runs_text(random, pieces, singles, doubles, 12, std::string(frame != 0 ? 1 : 0, frame),
                     [&](unsigned kind) -> std::string {
                         // Only without a frame: runs_text puts no reserved bytes around what
                         // comes from here.
                         if (kind == 14 && frame == 0) {
                             return kept_single[random() % kept_single.size()];
                         }
                         return random() % 2 == 0 ? "\r\n" : "\n";
                     });
}

HostRun plain_host(const std::vector<std::string>& args, const std::string& input, std::size_t read_limit) {
    // Reference run: the `true` passed to run_host selects the byte-at-a-time path. The read limit
    // is set after the reset, and 0 means that reads are not cut.
    reset_world(input);
    world.read_limit = read_limit;
    return run_host(args, true);
}

HostRun fast_host(const std::vector<std::string>& args, const std::string& input, std::size_t read_limit) {
    reset_world(input);
    // Same world as plain_host, so a difference between their results can only come from the path
    // taken.
    world.read_limit = read_limit;
    return run_host(args);
}

// A run whose way back takes the window kernel of `target`.
HostRun target_host(const std::vector<std::string>& args, const std::string& input, std::size_t read_limit,
                    std::size_t target) {
    reset_world(input);
    world.read_limit = read_limit;
    return run_host(args, false, target);
}

}  // namespace

// The way back's window kernel on every target this processor runs gives
// what the byte-at-a-time path gives, byte for byte, messages and status
// too, on host text long enough for its windows: every record form, with
// and without --reserved; good text, text with CRs that are data in front
// of the line ends, and text with stray bytes (problems); read whole and in
// requests that cut its windows anywhere.
TEST(WindowKernels, EveryTargetGivesWhatThePlainPathGives) {
    const std::vector<std::vector<std::string>> forms{{}, {"--line-end=lf"}, {"--line-end=nl"}, {"--line-end=none"},
                                                      {"--record-length=300", "--truncate"},
                                                      {"--record-length=65", "--truncate"}, {"--rdw"}};
    // Fixed seed, so a failing combination can be repeated. The engine runs on through all the
    // loops, and adding a form therefore changes the texts of those behind it.
    std::mt19937 random(40);
    for (const char* page_name : {"IBM930", "IBM939", "IBM1390", "IBM1399"}) {
        for (const char frame : {'\0', ' ', '$'}) {
            for (const auto& form : forms) {
                std::vector<std::string> to{std::string("--to=") + page_name};
                std::vector<std::string> from{std::string("--from=") + page_name};
                to.insert(to.end(), form.begin(), form.end());
                for (const std::string& option : form) {
                    if (option != "--truncate") {
                        from.push_back(option);  // --truncate goes with --to alone
                    }
                }
                if (frame != 0) {
                    const std::string reserved = frame == ' ' ? "--reserved" : "--reserved=$";
                    to.push_back(reserved);
                    from.push_back(reserved);
                }
                const bool fixed = !form.empty() && form[0].starts_with("--record-length");
                const HostRun there = fast_host(to, exchange_text(random, 3000, frame), 0);
                // The exchange text has to convert without a problem on each page; otherwise the
                // host text for the kernels would be cut short and the comparison would show
                // little.
                ASSERT_EQ(there.status, 0) << page_name << " " << there.err;
                for (const int spoil : {0, 1, 2}) {
                    // 1: CRs that are data in front of line ends; in fixed
                    // records, empty runs in the padding.
                    std::string host_text = there.out;
                    const bool ended = form.empty() || form[0] == "--line-end=lf" || form[0] == "--line-end=nl";
                    // The byte that closes a record in this form: 25 for CR LF and LF, 15 for NL.
                    // The value for the other forms is not used, as `ended` is false for them.
                    const char line_end = form.empty() || form[0] == "--line-end=lf" ? '\x25' : '\x15';
                    // The size is read again on each turn because the text grows. An inserted 25
                    // may itself be picked later, but seldom enough that the loop comes to an end.
                    for (std::size_t k = 0; spoil == 1 && ended && k < host_text.size(); ++k) {
                        if (host_text[k] == line_end && random() % 3 == 0) {
                            // Placed behind a line end, so it opens the next record. 0D alone
                            // becomes that record's first data byte; 0D 0D 25 makes a record of
                            // its own where, with CR LF ends, the first 0D is data and the second
                            // belongs to the 25.
                            host_text.insert(k + 1, random() % 2 == 0 ? "\x0d" : "\x0d\x0d\x25");
                        }
                    }
                    // "--record-length=" has 16 characters, so the number starts there.
                    const std::size_t length = fixed ? std::stoul(form[0].substr(16)) : 0;
                    for (std::size_t end = length; spoil == 1 && fixed && end <= host_text.size(); end += length) {
                        // A multiple of 4 from 4 to 32. That is less than the shortest record, 65,
                        // so the place never falls in front of the record.
                        const std::size_t back = 4 + random() % 8 * 4;  // where in the padding
                        if (host_text.compare(end - back, back, std::string(back, '\x40')) == 0) {
                            // Three bytes for three, so the record's length holds. Only a record
                            // whose last `back` bytes are padding is changed, and at least one
                            // byte of padding stays behind the empty run.
                            host_text.replace(end - back, 3, "\x40\x0e\x0f");
                        }
                    }
                    for (int k = 0; spoil == 2 && k < 40; ++k) {
                        // The length is given because the list holds 0x00, where a C string would
                        // end.
                        const std::string strays = std::string("\x0e\x0f\x25\x15\x0d\x00\x41\xff\x40", 9);
                        host_text.insert(random() % host_text.size(), 1, strays[random() % strays.size()]);
                    }
                    // The expected result, made once for each host text and then compared with
                    // each target and read size.
                    const HostRun plain = plain_host(from, host_text, 0);
                    // The first two kinds of text are unusual but valid. Text with stray bytes may
                    // fail, and then the messages and the status are what is compared.
                    if (spoil < 2) {
                        ASSERT_EQ(plain.status, 0) << page_name << " " << plain.err;
                    }
                    for (std::size_t target = 0; target < TARGET_COUNT; ++target) {
                        // A kernel for instructions this processor lacks cannot be executed, so
                        // the set tested depends on the machine.
                        if (!target_runs(target)) {
                            continue;
                        }
                        // 0 reads whole; 1 never fills a window from one read; 100 and 4099 let
                        // the cuts fall at changing places in windows, records and double-byte
                        // codes.
                        for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{4099}}) {
                            const std::string where = std::string(target_name(target)) + " " + page_name + " frame '" +
                                                      std::string(frame != 0 ? 1 : 0, frame) + "' " +
                                                      (form.empty() ? "" : form[0]) + " spoilt " + std::to_string(spoil) +
                                                      " reads of " + std::to_string(limit);
                            const HostRun run = target_host(from, host_text, limit, target);
                            EXPECT_EQ(run.status, plain.status) << where;
                            EXPECT_TRUE(run.out == plain.out) << where;
                            EXPECT_EQ(run.err, plain.err) << where;
                        }
                    }
                }
            }
        }
    }
}

// The tight loops give what the byte-at-a-time path gives, byte for byte,
// messages and status too, both ways, on every page and record form, with
// and without --reserved, the input cut into reads of many sizes.
TEST(TightLoops, GiveWhatThePlainPathGives) {
    const std::vector<std::vector<std::string>> forms{{}, {"--line-end=nl"}, {"--line-end=none"}, {"--substitute"},
                                                      {"--record-length=40", "--truncate"}, {"--rdw"}, {"--check"},
                                                      {"--record-length=3", "--truncate"},
                                                      {"--check", "--record-length=9", "--truncate"}};
    std::mt19937 random(38);
    for (const char* page_name : {"IBM930", "IBM939", "IBM1390", "IBM1399"}) {
        for (const bool reserved : {false, true}) {
            for (const auto& form : forms) {
                // One read size for each combination instead of all six, which keeps the run
                // short; the fixed seed makes the choice the same each time.
                const std::size_t limit = std::vector<std::size_t>{0, 1, 2, 3, 7, 64}[random() % 6];
                std::vector<std::string> to{std::string("--to=") + page_name};
                std::vector<std::string> from{std::string("--from=") + page_name};
                to.insert(to.end(), form.begin(), form.end());
                for (const std::string& option : form) {
                    if (option != "--check" && option != "--truncate") {
                        from.push_back(option);  // they go with --to alone
                    }
                }
                if (reserved) {
                    to.push_back("--reserved");
                    from.push_back("--reserved");
                }
                const std::string where = std::string(page_name) + (reserved ? " --reserved " : " ") +
                                          (form.empty() ? "" : form[0]) + " reads of " + std::to_string(limit);
                for (const bool clean : {true, false}) {
                    std::vector<std::string> args = to;
                    if (clean) {
                        // Replaces the codes a page lacks, so the run does not stop at the first
                        // of them and the loops see the whole text.
                        args.push_back("--substitute");
                    }
                    // Framed only when the run must get to its end under --reserved; the text that
                    // is not clean is meant to meet missing reserved bytes as well.
                    const std::string text = adversarial_text(random, 400, clean, clean && reserved);
                    const HostRun fast = fast_host(args, text, limit);
                    const HostRun plain = plain_host(args, text, limit);
                    EXPECT_EQ(fast.status, plain.status) << where;
                    EXPECT_TRUE(fast.out == plain.out) << where << (clean ? " clean" : "");
                    EXPECT_EQ(fast.err, plain.err) << where;
                    if (clean && form.size() < 2 && (form.empty() || form[0] != "--check")) {
                        // Guards against agreement that proves nothing: two runs that both stopped
                        // in the first line would match too. Forms that truncate are left out
                        // because they drop text, and --check because it writes no output.
                        EXPECT_GT(fast.out.size(), text.size() / 2) << where;
                    }
                }

                // Back: good host text from a clean run, and the same with
                // stray bytes dropped into it.
                const HostRun there = fast_host({std::string("--to=") + page_name, "--substitute"},
                                                adversarial_text(random, 400, true), 0);
                // Made with the default CR LF ends whatever `form` is. Read as --rdw or as fixed
                // records it may be malformed, and then both paths have to fail alike.
                std::string host_text = there.out;
                for (const bool spoilt : {false, true}) {
                    if (spoilt) {
                        const std::string strays = std::string("\x0e\x0f\x25\x15\x0d\x00\x41\xff\x40", 9);
                        // The test for empty text keeps the remainder below from dividing by zero.
                        for (int k = 0; k < 12 && !host_text.empty(); ++k) {
                            host_text.insert(random() % host_text.size(), 1, strays[random() % strays.size()]);
                        }
                    }
                    const HostRun fast_back = fast_host(from, host_text, limit);
                    const HostRun plain_back = plain_host(from, host_text, limit);
                    EXPECT_EQ(fast_back.status, plain_back.status) << where << (spoilt ? " spoilt" : "");
                    // Not only good output counts: when the text is spoilt, both paths must also
                    // have written the same records in front of the problem.
                    EXPECT_TRUE(fast_back.out == plain_back.out) << where << (spoilt ? " spoilt" : "");
                    EXPECT_EQ(fast_back.err, plain_back.err) << where << (spoilt ? " spoilt" : "");
                }
            }
        }
    }
}
