#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "column_blocks.h"
#include "fake_platform.h"
#include "options.h"
#include "program_runner.h"
#include "reference.h"

using namespace std::string_literals;

namespace {

const std::string PIPWICK = PIPWICK_PATH;

// Builds the left pad of expected rows. A column is centred in 136 places, pad = (136 - width) /
// 2, and its width counts the '@' or comma that opens it: "@---" is 4 wide and gets 66, ",----" is
// 5 wide and gets 65.
std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

// The options of an argument list, or the status they ended the run with.
struct Parsed {
    int status;  // -1 while the run goes on
    // Filled only when parse_options returns; after a run that ended early it still holds the
    // defaults.
    SplitterOptions options;
};

// Runs parse_options alone. If it returns, the lambda throws RunEnded with -1, a status the
// bad-argument runs do not give, so callers can tell "parsed" from "ended". The input text is
// there so that a read would have something to take and would be counted.
Parsed parse(std::vector<const char*> args, const std::string& input = "unread") {
    args.insert(args.begin(), "pipwick");
    Parsed parsed{-1, {}};
    reset_world(input);
    const int status = run_fake("Pipwick", [&] {
        parsed.options = parse_options(static_cast<int>(args.size()), args.data());
        throw RunEnded{-1};
    });
    parsed.status = status;
    return parsed;
}

struct OptionCase {
    const char* name;
    std::vector<const char*> args;
    int record_size;
    int slot_count;
};

// The first character of an argument is skipped unseen, the second selects the option in either
// case, and the rest is read as a number up to the first byte that does not fit. Without digits
// the value is 0, not the default. Values wrap to signed 16 bits: 70000 - 65536 = 4464 and 40000 -
// 65536 = -25536.
const OptionCase OPTION_CASES[] = {
    {"defaults", {}, 1000, 50},
    {"lower case", {"-r20", "-l3"}, 20, 3},
    {"upper case", {"-R20", "-L3"}, 20, 3},
    {"any first character", {"/R300", "xL7"}, 300, 7},
    {"later overrides earlier", {"-R100", "-R200", "-L1", "-l2"}, 200, 2},
    {"plus sign", {"-R+77"}, 77, 50},
    {"trailing junk", {"-R77xyz"}, 77, 50},
    {"blanks and tabs", {"-R \t 77"}, 77, 50},
    {"minus", {"-L-5"}, 1000, -5},
    {"wraps", {"-R70000"}, 4464, 50},
    {"wraps negative", {"-R40000"}, -25536, 50},
    {"line feed ends the number", {"-R\n5"}, 0, 50},
    {"no digits", {"-R", "-Lx"}, 0, 0},
    {"sign alone", {"-R-"}, 0, 50},
    // Bytes of the upper half, whichever way plain char is signed.
    {"upper-half first character", {"\xd2R12", "\x80L4"}, 12, 4},
    {"upper-half bytes are no digits or blanks", {"-R\xb1" "5", "-L\xa0" "7"}, 0, 0},
    {"digits behind an upper-half byte", {"-R9\xff" "9"}, 9, 50},
};

TEST(Options, Cases) {
    for (const OptionCase& c : OPTION_CASES) {
        const Parsed parsed = parse(c.args);
        EXPECT_EQ(parsed.status, -1) << c.name;
        EXPECT_EQ(parsed.options.record_size, c.record_size) << c.name;
        EXPECT_EQ(parsed.options.slot_count, c.slot_count) << c.name;
    }
}

TEST(Options, BadArgumentsGiveTheUsageMessageBeforeAnyInputIsRead) {
    // {"-R", "300"} fails on its second argument, because the value must be joined to the letter
    // and '0' selects no option. One bad argument is enough, even behind or before good ones.
    const std::vector<std::vector<const char*>> bad = {
        {"-X5"}, {"-"}, {""}, {"-R", "300"}, {"-L5", "-Q"}, {"-R5", "--", "-L1"}, {"-\xd2" "5"}, {"-\xcc"}};
    for (const auto& args : bad) {
        const Parsed parsed = parse(args);
        EXPECT_EQ(parsed.status, 1) << args[0];
        // world still describes the run that parse has just made, so these checks must come before
        // the next round resets it.
        EXPECT_EQ(world.written[ERROR_HANDLE], " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n");
        EXPECT_EQ(world.written[OUTPUT_HANDLE], "");
        EXPECT_EQ(world.reads, 0);
        EXPECT_EQ(world.allocations, 1) << "the buffer of standard error only";
    }
}

TEST(Options, ProgramWithBadArgumentsLeavesItsInputUnread) {
#ifdef SJIS_EMULATED
    GTEST_SKIP() << "started from a shell, which the emulator does not reach";
#endif
    const std::string dir = make_temp_dir();
    write_file(dir + "/in", "text\r\n");
    // The tool and the cat behind it share one open file and thus one read position, so cat
    // delivers exactly what the tool left. The echo has to stand directly behind the tool, or $?
    // would belong to another command.
    const std::string command = "( '" + PIPWICK + "' -R 300 > '" + dir + "/out' 2> '" + dir +
                                "/err'; echo $? > '" + dir + "/status'; cat > '" + dir + "/rest' ) < '" + dir + "/in'";
    // This is the status of the closing cat; the tool's own status is in the status file.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir + "/err"), " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n");
    EXPECT_EQ(read_file(dir + "/status"), "1\n");
    EXPECT_EQ(read_file(dir + "/out"), "");
    EXPECT_EQ(read_file(dir + "/rest"), "text\r\n");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The whole program over the fake platform.
FakeRun split(const std::string& input, std::vector<const char*> args = {}) {
    args.insert(args.begin(), "pipwick");
    return run_on(
        input,
        [&] {
            // Parsing happens inside the run as well, so that a usage error ends as a FakeRun with
            // its status and message.
            const SplitterOptions options = parse_options(static_cast<int>(args.size()), args.data());
            Splitter s = new_splitter(allocate_store(options));
            process_lines(s);
        },
        "Pipwick");
}

TEST(OutOfMemory, EveryAllocationOfTheStoreGivesTheMessage) {
    // Fails a different allocation in each round, counted from 0. In all six the message must
    // appear before any input is read, which means that the store is fully allocated before
    // process_lines starts reading.
    for (long k = 0; k < 6; ++k) {
        reset_world("a\n@,\nrecord\n#\n");
        world.fail_allocation_at = k;
        const char* args[] = {"pipwick", "-R10", "-L3"};
        const int status = run_fake("Pipwick", [&] {
            Splitter s = new_splitter(allocate_store(parse_options(3, args)));
            process_lines(s);
        });
        EXPECT_EQ(status, 1) << k;
        EXPECT_EQ(world.written[ERROR_HANDLE], "Pipwick : Out of memory, R*L < 55k \r\n") << k;
        EXPECT_EQ(world.reads, 0) << k;
    }
}

TEST(OutOfMemory, ProgramUnderAnAddressSpaceLimit) {
#if defined(SJIS_SANITIZED) || defined(SJIS_EMULATED)
    GTEST_SKIP() << "the sanitizer or the emulator cannot start under a limit on the address space";
#endif
    ProgramOptions options;
    // 256 MiB. The store asked for below, 30000 * 30000 = 900,000,000 bytes, cannot fit, while
    // both numbers stay under 32768 and so do not wrap.
    options.address_space_limit = 256ull << 20;
    const ProgramRun run = run_program(PIPWICK, {"-R30000", "-L30000"}, "text\r\n", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Pipwick : Out of memory, R*L < 55k \r\n");
    EXPECT_EQ(run.out, "");
}

// A record of 64 MiB, then a short one in the same slot under a second
// ruler: the output is exact, and the record takes its own size once, not a
// line buffer and a copy besides.
TEST(Memory, ABigRecordIsHeldInAboutItsOwnSize) {
#if defined(SJIS_SANITIZED) || defined(SJIS_EMULATED)
    GTEST_SKIP() << "the sanitizer's or the emulator's memory would be measured";
#endif
    constexpr std::size_t RECORD = 64u << 20;
    const std::string input =
        "text\r\n@ab,cd\r\nK1 " + std::string(RECORD, 'x') + "\r\n#\r\n@ab,cd\r\nK2 -ab\r\n#\r\nend\r\n";
    const std::string expected = "text\r\n\r\n" + spaces(66) + "K1 \r\n\r\n" + spaces(66) + "xx\r\n\r\n\r\n" +
                                 spaces(66) + "K2 \r\n\r\n" + spaces(66) + "ab\r\n\r\nend\r\n";
    for (const Feed feed : {Feed::file, Feed::pipe}) {
        ProgramOptions options;
        options.feed = feed;
        options.measure_memory = true;
        const ProgramRun small = run_program(PIPWICK, {}, "text\r\n@ab,cd\r\nK2 -ab\r\n#\r\nend\r\n", options);
        const ProgramRun big = run_program(PIPWICK, {}, input, options);
        EXPECT_EQ(big.status, 0) << big.err;
        EXPECT_EQ(big.out, expected);
        EXPECT_GT(small.max_rss_kib, 0);
        // 64 MiB and a quarter: a second copy of the record would take 128 MiB.
        EXPECT_LE(big.max_rss_kib, small.max_rss_kib + static_cast<long>(RECORD / 1024 * 5 / 4))
            << "peak resident memory in KiB";
    }
}

// Many short records behind one ruler, more than the slots: each takes a
// block of about its own size, not a page or a growth step.
TEST(Memory, ShortRecordsTakeAboutTheirOwnSize) {
#if defined(SJIS_SANITIZED) || defined(SJIS_EMULATED)
    GTEST_SKIP() << "the sanitizer's or the emulator's memory would be measured";
#endif
    constexpr std::size_t RECORDS = 200000;
    std::string input = "@ab,cd\r\n";
    for (std::size_t i = 0; i < RECORDS; ++i) {
        input += "K" + std::to_string(1000000 + i) + " short record\r\n";
    }
    ProgramOptions options;
    options.measure_memory = true;
    const ProgramRun small = run_program(PIPWICK, {}, "@ab,cd\r\nK1 ab\r\n", options);
    const ProgramRun run = run_program(PIPWICK, {}, input, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), 2 + RECORDS * (66 + 3 + 2));
    // 21 bytes of text a record, its block, the block's header and its slot.
    EXPECT_LE(run.max_rss_kib, small.max_rss_kib + static_cast<long>(RECORDS * 100 / 1024))
        << "peak resident memory in KiB";
}

// A record one byte too long for a block of a power of two times the first
// piece's 4098 bytes: its block grows by a sixteenth at a time, so the
// record fits an address space an eighth above its size, where doubling
// would reserve twice the record.
TEST(Memory, ABigRecordFitsAnAddressSpaceNearItsSize) {
#if defined(SJIS_SANITIZED) || defined(SJIS_EMULATED)
    GTEST_SKIP() << "the sanitizer or the emulator cannot start under a limit on the address space";
#endif
    constexpr std::size_t RECORD = 4098u << 14;  // 64 MiB and a little
    const std::string input = "@ab,cd\r\nK1 " + std::string(RECORD - 3, 'x') + "\r\n#\r\n";
    ProgramOptions options;
    options.address_space_limit = RECORD + RECORD / 8 + (8u << 20);
    const ProgramRun run = run_program(PIPWICK, {}, input, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "\r\n" + spaces(66) + "K1 \r\n\r\n" + spaces(66) + "xx\r\n\r\n");
}

// The ruler's commas stand at offsets 4 and 9. A record is cut there and the byte under each comma
// is dropped: "K001 PEAR 12" gives "K001" from 0 to 3, "PEAR" from 5 to 8 and "12" from 10 to 11.
const std::string WORKED_INPUT = "Stock list\r\n@---,----,--\r\nK001 PEAR 12\r\nK002 FIG\r\n#\r\nend\r\n";

// What a print line writes: for each column behind the lead one, an empty line and a row per
// record, then a closing empty line. K002 ends before the third column, so its row there is the
// bare pad of 66; rows must not be left out, or they would no longer line up with the records.
std::string worked_blocks() {
    return "\r\n" + spaces(65) + "PEAR\r\n" + spaces(65) + "FIG\r\n\r\n" + spaces(66) + "12\r\n" + spaces(66) +
           "\r\n\r\n";
}

TEST(Splitter, WorkedExample) {
    // The lead column comes out while the records are read, directly below the empty line that the
    // ruler causes. The other columns wait for the '#'.
    const std::string expected =
        "Stock list\r\n\r\n" + spaces(66) + "K001\r\n" + spaces(66) + "K002\r\n" + worked_blocks() + "end\r\n";
    const FakeRun run = split(WORKED_INPUT);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    for (const Feed feed : {Feed::file, Feed::pipe}) {
        ProgramOptions options;
        options.feed = feed;
        const ProgramRun program = run_program(PIPWICK, {}, WORKED_INPUT, options);
        EXPECT_EQ(program.out, expected);
        EXPECT_EQ(program.status, 0);
        EXPECT_EQ(program.err, "");
    }
    // A print line does not empty the store: a second one, even with ordinary text in between,
    // writes the same blocks again.
    EXPECT_EQ(split(WORKED_INPUT + "#\r\n").out, expected + worked_blocks());
}

struct SplitCase {
    const char* name;
    std::string in;
    std::string out;
};

// Traced for "@a,b" and "xyzzy": the lead column is 2 wide and takes "xy", the 'z' under the comma
// is dropped, the next 'z' is the second column, and the final 'y' lies beyond the ruler and is
// lost. If the input ends without a print line, just the lead column has been written. A new ruler
// discards the records stored under the old one.
const SplitCase SPLIT_CASES[] = {
    {"empty input", "", ""},
    {"print line before any ruler", "#\nx\n", "\r\nx\r\n"},
    {"print line after a ruler of two commas", "@,,\n#\n", "\r\n\r\n\r\n\r\n"},
    {"ruler without commas", "@abc\nxyzwv\n#\n", "\r\n" + spaces(66) + "xyzw\r\n\r\n"},
    {"@ alone", "@\nab\n", "\r\n" + spaces(67) + "a\r\n"},
    {"adjacent commas and a comma last", "@,,\nabc\n#\n",
     "\r\n" + spaces(67) + "a\r\n\r\n" + spaces(67) + "\r\n\r\n" + spaces(67) + "\r\n\r\n"},
    {"empty record", "@a,b\n\n#\n", "\r\n" + spaces(67) + "\r\n\r\n" + spaces(67) + "\r\n\r\n"},
    {"record longer and shorter than the ruler", "@a,b\nxyzzy\nq\n#\n",
     "\r\n" + spaces(67) + "xy\r\n" + spaces(67) + "q\r\n\r\n" + spaces(67) + "z\r\n" + spaces(67) + "\r\n\r\n"},
    {"ruler again starts afresh", "@a,b\nx1\n@ab,c\nyz2\n#\n",
     "\r\n" + spaces(67) + "x1\r\n\r\n" + spaces(66) + "yz2\r\n\r\n" + spaces(67) + "\r\n\r\n"},
    {"input ends in ruler mode", "@a,b\nx12\n", "\r\n" + spaces(67) + "x1\r\n"},
    {"blank before @ is ordinary", " @a,b\n", " @a,b\r\n"},
    {"NUL ends a line", "ab\0cd\n@,x\0,\nq,r,s\n#\n"s, "ab\r\n\r\n" + spaces(67) + "q\r\n\r\n" + spaces(67) + "r\r\n\r\n"},
    {"lines after the print line pass", "@a,b\nx1\n#\nx1\n", "\r\n" + spaces(67) + "x1\r\n\r\n" + spaces(67) + "\r\n\r\nx1\r\n"},
};

TEST(Splitter, Cases) {
    for (const SplitCase& c : SPLIT_CASES) {
        const FakeRun run = split(c.in);
        EXPECT_EQ(run.out, c.out) << c.name << "\n got " << hex(run.out, 400);
        // Holding the model against the same written-out results backs the tests that have nothing
        // but the model to compare with.
        EXPECT_EQ(run.out, reference::pipwick(c.in)) << c.name;
    }
}

TEST(Splitter, PadsOfZeroAndBelow) {
    // 136 gives a pad of exactly 0, 137 gives -1 / 2, which also rounds to 0, and 138 is the first
    // width with a truly negative result.
    for (const std::size_t width : {136u, 137u, 138u, 139u, 300u}) {
        // A lead field of `width` bytes, and a column of the same width.
        const std::string ruler = "@" + std::string(width - 1, '-') + "," + std::string(width - 1, '-');
        const std::string record(2 * width, 'r');
        const std::string input = ruler + "\n" + record + "\n#\n";
        const FakeRun run = split(input);
        EXPECT_EQ(run.out, reference::pipwick(input)) << width;
        // The widths are unsigned, so the comparison has to come first: 136 - 137 would wrap to a
        // huge number.
        const std::size_t pad = width < 136 ? (136 - width) / 2 : 0;
        // Offset 2 skips the CR LF that the ruler line writes before the first record.
        EXPECT_EQ(run.out.substr(2, pad + width), spaces(pad) + record.substr(0, width)) << width;
    }
}

// The options give starting sizes, not limits. The model does not take them at all, so each case
// must produce the same output as a store without bounds.
TEST(Splitter, OverrunsGiveTheUnlimitedResult) {
    std::string many_records = "@ab,cde,f\n";
    for (int i = 0; i < 150; ++i) {
        // Six digits under "@ab,cde,f": 100149 is cut into the lead "100", a dropped '1' and the
        // stored "49". The stored part differs between neighbouring records, so rows put into a
        // wrong slot would show.
        many_records += std::to_string(100000 + i) + "\n";
    }
    many_records += "#\n";
    std::string many_commas = "@";
    for (int i = 0; i < 40; ++i) {
        many_commas += "x,";
    }
    const std::string wide_line(20000, 'w');
    const std::vector<std::pair<std::string, std::vector<const char*>>> cases = {
        {"@ab,cdefghijkl\n" + std::string(5000, 'r') + "\n#\n", {"-R5"}},   // record over record_size
        {many_records, {"-L2"}},                                             // more records than slots
        {many_records, {}},                                                  // more than 60
        {many_records, {"-L0", "-R0"}},                                      // no store at all at start
        {many_commas + "\n" + std::string(200, 'c') + "\n#\n", {}},          // more than 15 commas
        {wide_line + "\n@" + wide_line + "," + wide_line + "\n" + wide_line + wide_line + "q\n#\n" + wide_line, {}},
        {"@" + std::string(5000, ','), {}},
    };
    for (const auto& [input, args] : cases) {
        const FakeRun run = split(input, args);
        EXPECT_EQ(run.status, 0);
        // EXPECT_TRUE keeps outputs of many thousand bytes out of a failure message; the start of
        // the input is enough to identify the case.
        EXPECT_TRUE(run.out == reference::pipwick(input)) << input.substr(0, 40);
    }
}

TEST(Splitter, RandomInputsMatchTheModel) {
    std::mt19937 random(12);
    const std::string alphabet = "@#,,,,\n\n\rab\x82\x1a\0 "s;
    for (int round = 0; round < 400; ++round) {
        std::string input;
        const std::size_t length = random() % 400;
        for (std::size_t i = 0; i < length; ++i) {
            input += random() % 3 != 0 ? alphabet[random() % alphabet.size()] : static_cast<char>('c' + random() % 20);
        }
        const FakeRun run = split(input, {"-L3", "-R4"});
        ASSERT_EQ(run.out, reference::pipwick(input)) << hex(input, 400);
        ASSERT_EQ(run.err, reference::pipwick_warnings(input)) << hex(input, 400);
    }
}

// A ruler comma on a double-byte character of a record: one warning per
// ruler, naming the first such record's line and the comma's column; the
// output is the rules' as ever, and the status 0.
struct WarningCase {
    const char* name;
    std::string in;
    std::string err;
};

std::string split_warning(int line, int column) {
    return "Pipwick : line " + std::to_string(line) + ", column " + std::to_string(column) +
           ": a ruler comma falls on a double-byte character\r\n";
}

const WarningCase WARNING_CASES[] = {
    {"on a lead byte", "@---,--\nK001\x82\xa0x\n#\n", split_warning(2, 5)},
    {"on a second byte", "@---,--\nK00\x82\xa0x\n#\n", split_warning(2, 5)},
    {"on a second byte of lead value", "@---,--\nKKK\x82\x82x\n", split_warning(2, 5)},
    {"on no double-byte character", "@---,--\nK0\x82\xa0x\x82\xa0\n#\n", ""},
    {"half-width katakana are single bytes", "@---,--\n\xb1\xb2\xb3\xb4\xb5\xb6\n", ""},
    // Bytes 1 to 4 are two pairs, so byte 5 is a single one, lead value before it or not.
    {"pairs run from the record's start", "@----,-\nK\x82\x82\x82\x82x\n", ""},
    {"a lead byte that ends the text", "@---,--\nKKKK\x82\nKKK\x82\n", split_warning(2, 5)},
    {"a comma behind the text's end", "@---,--\nKKK\x82\nKKK\x82\0\xa0\n"s, ""},
    {"one warning however many records", "@-,-,-\nabcd\n\x82\xa0\x82\xa0\n\x82\xa0\x82\xa0\nx\x82\xa0\n#\n",
     split_warning(3, 3)},
    {"a comma behind one on a single byte", "@-,-,-\nabc\x82\xa0\n", split_warning(2, 5)},
    {"the first of two commas that fall on one", "@-,-,-\na\x82\xa0\x82\xa0\n", split_warning(2, 3)},
    {"each ruler warns once", "@-,-\nK\x82\xa0\n#\nK\x82\xa0\n@-,-\nK\x82\xa0\n",
     split_warning(2, 3) + split_warning(6, 3)},
    {"lines counted through passed text", "one\r\ntwo\nthree\x82\xa0\r\n\r\n\n@-,-\nok\nK\x82\xa0\n",
     split_warning(8, 3)},
    {"a ruler's own pairs do not count", "@\x82\xa0,\x82\xa0\nabcdef\n", ""},
};

TEST(RulerWarning, Cases) {
    for (const WarningCase& c : WARNING_CASES) {
        const FakeRun run = split(c.in);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.err, reference::pipwick_warnings(c.in)) << c.name;
        EXPECT_EQ(run.out, reference::pipwick(c.in)) << c.name;
    }
}

// The issue's garbled column, by the program itself: a file and a pipe on
// standard input give the same output, the one warning and status 0.
TEST(RulerWarning, ProgramFromAFileAndAPipe) {
    const std::string input = "Price list\r\n@---,----,--\r\nK001\x83L\x83\x83\x83s\x83^\x83\x8b\r\nK002 FIG\r\n#\r\n";
    const std::string expected = "Price list\r\n\r\n" + spaces(66) + "K001\r\n" + spaces(66) + "K002\r\n\r\n" +
                                 spaces(65) + "L\x83\x83\x83\r\n" + spaces(65) + "FIG\r\n\r\n" + spaces(66) +
                                 "\x83^\r\n" + spaces(66) + "\r\n\r\n";
    for (const Feed feed : {Feed::file, Feed::pipe}) {
        ProgramOptions options;
        options.feed = feed;
        const ProgramRun run = run_program(PIPWICK, {}, input, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected) << hex(run.out, 400);
        EXPECT_EQ(run.err, "Pipwick : line 3, column 5: a ruler comma falls on a double-byte character\r\n");
    }
}

// The warning is a message like any other: a failed write of it on
// standard error gives status 1, and the output is whole.
TEST(RulerWarning, AFailedWriteOfItGivesStatusOne) {
    const std::string input = "@-,-\nK\x82\xa0\n#\n";
    reset_world(input);
    world.fail_write_at = 0;  // standard error's, in front of standard output's one block
    const char* args[] = {"pipwick"};
    const int status = run_fake("Pipwick", [&] {
        Splitter s = new_splitter(allocate_store(parse_options(1, args)));
        process_lines(s);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(world.written[OUTPUT_HANDLE], reference::pipwick(input));
    EXPECT_EQ(world.written[ERROR_HANDLE], "");
}

// Pass-through text read in pieces of every size, so that each line and each
// byte the line rules must take falls on a piece's end: a NUL, a lone CR, a
// bare line feed, a ruler or print line after a line that straddles two
// pieces, a Ctrl-Z, a last line without its line end. The lines end in CR
// LF, or in bare line feeds, and some are longer than the search's vectors.
TEST(Splitter, PassThroughTextInPiecesOfEverySize) {
    const std::string inserts[] = {""s, "\0"s, "\r", "\n", "\n@ab,c\r\nK1 x\r\n#\r\n", "\n#", "\x1a" "rest", "\t",
                                   "\n@ab,c\r\nK1\x82\xa0\r\n#\r\n"};
    for (const std::string line_end : {"\r\n", "\n"}) {
        std::string text;
        for (int i = 0; text.size() < 300; ++i) {
            const std::string tail(static_cast<std::size_t>(i % 3 * 30), 'x');
            text += i % 4 == 3 ? line_end : "stock #" + std::to_string(i) + " @ \x82\xa0 line" + tail + line_end;
        }
        for (const std::string& insert : inserts) {
            for (std::size_t at = 0; at <= 120; ++at) {
                const std::string input = text.substr(0, at) + insert + text.substr(at) + "end";
                const std::string expected = reference::pipwick(input);
                for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
                    reset_world(input);
                    world.read_limit = limit;
                    run_fake("Pipwick", [] {
                        Splitter s = new_splitter(allocate_store(SplitterOptions{}));
                        process_lines(s);
                    });
                    ASSERT_EQ(world.written[OUTPUT_HANDLE], expected)
                        << hex(insert) << " at " << at << " limit " << limit << " line end " << hex(line_end);
                    ASSERT_EQ(world.written[ERROR_HANDLE], reference::pipwick_warnings(input))
                        << hex(insert) << " at " << at << " limit " << limit << " line end " << hex(line_end);
                }
            }
        }
    }
}

}  // namespace
