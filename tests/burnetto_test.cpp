/*
 * Checks that a marker byte is set around each run of double-byte characters, at three levels.
 * Table cases and random inputs call the marking code inside the test process, where run_on hands
 * back what it wrote; the random ones take their expected output from a separate reference model.
 * The remaining tests start the built program, to cover its argument handling, file and pipe
 * input, and peak memory.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_platform.h"
#include "program_runner.h"
#include "reference.h"
#include "run_marker.h"

using namespace std::string_literals;

namespace {

struct MarkCase {
    const char* name;
    // Counts the program name, so 1 means no argument and expects a space as marker; 2 and 3 both
    // expect a dollar sign.
    int argc;
    // A std::string can hold NUL bytes; the last case needs the s suffix for that, because a plain
    // literal would be cut at its first NUL.
    std::string in;
    std::string out;
};

// Expected output has a marker before a run, and one behind it only when another byte follows. CR
// is dropped and LF becomes CR LF. Both happen even inside a pair: in 82 0D 0A 41 the LF is the
// trail byte of 82, so the run stays open across it and its closing marker comes just before 41.
const MarkCase MARK_CASES[] = {
    {"worked example", 1, "\x41\x82\xA0\x82\xA2\x42\x0D\x0A\x88\x9F\x0D\x0A\x43\x93\xFA",
     "\x41\x20\x82\xA0\x82\xA2\x20\x42\x0D\x0A\x20\x88\x9F\x20\x0D\x0A\x43\x20\x93\xFA"},
    {"worked example, with an argument", 2, "\x41\x82\xA0\x82\xA2\x42\x0D\x0A\x88\x9F\x0D\x0A\x43\x93\xFA",
     "\x41\x24\x82\xA0\x82\xA2\x24\x42\x0D\x0A\x24\x88\x9F\x24\x0D\x0A\x43\x24\x93\xFA"},
    {"second example", 3, "\xE0\x40\x0A\x82\x0A\x41\x81",
     "\x24\xE0\x40\x24\x0D\x0A\x24\x82\x0D\x0A\x24\x41\x24\x81"},
    {"empty input", 1, "", ""},
    {"ctrl-z first", 1, "\x1a\x82\xa0", ""},
    {"ctrl-z in the middle", 1, "\x82\xA0\x1A\x41", "\x20\x82\xA0"},
    {"no lead byte; CR alone vanishes", 1, "\x41\x0D\x42\x0A", "\x41\x42\x0D\x0A"},
    {"lead byte last", 1, "\x41\x82", "\x41\x20\x82"},
    {"lead byte before ctrl-z", 1, "\x82\x1A\x41", "\x20\x82"},
    {"run at the end", 1, "\x82\xA0", "\x20\x82\xA0"},
    {"range ends that lead", 1, "\x81\x40\x9F\x40\xE0\x40\xFC\x40", "\x20\x81\x40\x9F\x40\xE0\x40\xFC\x40"},
    {"0x80 closes a run", 1, "\x82\xA0\x80", "\x20\x82\xA0\x20\x80"},
    {"0xA0 closes a run", 1, "\x82\xA0\xA0", "\x20\x82\xA0\x20\xA0"},
    {"0xDF closes a run", 1, "\x82\xA0\xDF", "\x20\x82\xA0\x20\xDF"},
    {"0xFD 0xFE 0xFF are single", 1, "\xFD\x82\xA0\xFE\xFF", "\xFD\x20\x82\xA0\x20\xFE\xFF"},
    {"trail byte in the lead range", 1, "\x82\x9F\x81\x40\x20", "\x20\x82\x9F\x81\x40\x20\x20"},
    {"trail byte is the line feed", 1, "\x82\x0D\x0A\x41", "\x20\x82\x0D\x0A\x20\x41"},
    {"katakana between two runs", 1, "\x82\xA0\xB1\x82\xA2", "\x20\x82\xA0\x20\xB1\x20\x82\xA2"},
    {"NUL is a single byte", 1, "\x82\xA0\x00\x82\x00"s, "\x20\x82\xA0\x20\x00\x20\x82\x00"s},
};

TEST(RunMarker, Cases) {
    for (const MarkCase& c : MARK_CASES) {
        const FakeRun run = run_on(c.in, [&] { end_run(mark_runs(choose_run_marker(c.argc))); });
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, c.out) << c.name << "\n got " << hex(run.out);
    }
}

TEST(RunMarker, RandomInputsMatchTheModel) {
    // The fixed seed gives the same inputs each time, so a failing round can be repeated.
    std::mt19937 random(4);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t length = random() % 3000;
        for (std::size_t i = 0; i < length; ++i) {
            // Half the draws come from 0x81 to 0x88, all lead bytes, so runs are frequent. The
            // other half span all byte values, including Ctrl-Z, which ends the input early.
            input += static_cast<char>(random() % 2 ? 0x81 + random() % 8 : random() % 256);
        }
        const FakeRun run = run_on(input, [] { end_run(mark_runs(PLAIN_MARKER)); });
        ASSERT_EQ(run.out, reference::burnetto(input, ' ')) << hex(input, 3000);
    }
}

TEST(RunMarker, ProgramFromAFileAndFromAPipe) {
    const std::string input = "\x41\x82\xA0\x82\xA2\x42\x0D\x0A\x88\x9F\x0D\x0A\x43\x93\xFA";
    for (const Feed feed : {Feed::file, Feed::pipe}) {
        ProgramOptions options;
        options.feed = feed;
        const ProgramRun plain = run_program(BURNETTO_PATH, {}, input, options);
        EXPECT_EQ(plain.out, "\x41\x20\x82\xA0\x82\xA2\x20\x42\x0D\x0A\x20\x88\x9F\x20\x0D\x0A\x43\x20\x93\xFA");
        EXPECT_EQ(plain.status, 0);
        // One empty argument is enough to select the dollar: its presence counts, not its text.
        const ProgramRun dollar = run_program(BURNETTO_PATH, {""}, input, options);
        EXPECT_EQ(dollar.out, "\x41\x24\x82\xA0\x82\xA2\x24\x42\x0D\x0A\x24\x88\x9F\x24\x0D\x0A\x43\x24\x93\xFA");
    }
}

// 64 MiB in one line: correct, and the tool's memory stays that of a small run.
TEST(RunMarker, SixtyFourMebibytesInOneLineInSmallMemory) {
#ifdef SJIS_EMULATED
    GTEST_SKIP() << "under the emulator the memory measured is the emulator's";
#endif
    // The literal is split before "c" because a hex escape would otherwise take that letter as
    // another digit.
    const std::string unit = "ab\x82\xa0\x88\x9f" "c\xb1\x93\xfa";  // 10 bytes, two runs
    std::string input;
    input.reserve(64u << 20);
    while (input.size() < (64u << 20)) {
        input += unit;
    }
    // Two runs add four markers, making 14 bytes from 10. The final space closes the last run when
    // the next unit's "a" arrives.
    std::string expected_unit = "ab \x82\xa0\x88\x9f c\xb1 \x93\xfa ";
    std::string expected;
    expected.reserve(input.size() / 10 * 14);
    for (std::size_t i = 0; i < input.size() / unit.size(); ++i) {
        expected += expected_unit;
    }
    expected.pop_back();  // no marker behind the run at the end of the input
    ProgramOptions options;
    options.feed = Feed::pipe;
    options.measure_memory = true;
    // A ten-byte run gives the baseline, so the fixed cost of starting the process drops out of
    // the comparison.
    const ProgramRun small = run_program(BURNETTO_PATH, {}, unit, options);
    const ProgramRun big = run_program(BURNETTO_PATH, {}, input, options);
    EXPECT_EQ(big.status, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of about 94 million
    // bytes.
    EXPECT_TRUE(big.out == expected) << "output of " << big.out.size() << " bytes differs";
    // A baseline of zero would mean that nothing was measured.
    EXPECT_GT(small.max_rss_kib, 0);
    // The peak of one run scatters by some 300 KiB from run to run here (the
    // loader's and the C library's pages): a margin of 1 MiB, against 64 MiB
    // that memory growing with the line would take.
    EXPECT_LE(big.max_rss_kib, small.max_rss_kib + 1024) << "peak resident memory in KiB";
}

}  // namespace
