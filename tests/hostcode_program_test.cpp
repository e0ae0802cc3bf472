// The built hostcode as its users run it: standard input from a file and
// from a pipe, standard output to a file, -o, every code a page lacks in
// one run, and failures on a real file system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "code_page.h"
#include "fake_platform.h"
#include "program_runner.h"
#include "run.h"
#include "sjis.h"

namespace {

const std::string HOSTCODE = HOSTCODE_PATH;

ProgramOptions fed(Feed feed) {
    ProgramOptions options;
    options.feed = feed;
    return options;
}

// The same run in this process, over the fake platform.
std::string in_process(const std::vector<std::string>& args, const std::string& input) {
    reset_world(input);
    std::vector<const char*> argv{"hostcode"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    run_hostcode(static_cast<int>(argv.size()), argv.data(), fake_platform());
    return world.written[OUTPUT_HANDLE];
}

// Text of both kinds over more than one read request, and host data from it.
std::string mixed_text() {
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "No." + std::to_string(i) + " \x95\x69\x96\xbc \xb6\xc0\xb6\xc5 " + (i % 3 == 0 ? "\x8a\xbf" : "") +
                (i % 7 == 0 ? "\r\n\r\n" : "\r\n");
    }
    return text;
}

TEST(HostcodeProgram, FromAFileAndAPipeAsInProcess) {
    const std::string text = mixed_text();
    const std::string host = in_process({"--to=IBM939"}, text);
    ASSERT_GT(host.size(), 2 * 256 * 1024u) << "more than one read request";
    const struct {
        std::vector<std::string> args;
        const std::string* input;
    } runs[] = {
        {{"--to=IBM939"}, &text},
        {{"--to=IBM930", "--record-length=40", "--truncate"}, &text},
        {{"--to=IBM1390", "--rdw"}, &text},
        {{"--from=IBM939"}, &host},
    };
    for (const auto& r : runs) {
        const std::string expected = in_process(r.args, *r.input);
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            const ProgramRun run = run_program(HOSTCODE, r.args, *r.input, fed(feed));
            EXPECT_EQ(run.status, 0) << r.args[0] << "\n" << run.err;
            EXPECT_TRUE(run.out == expected) << r.args[0] << " " << r.args.size() << (feed == Feed::pipe ? " pipe" : " file")
                                             << ": " << run.out.size() << " bytes, not " << expected.size();
        }
    }
    // Back the same way, and with -o into a file.
    const std::string dir = make_temp_dir();
    const ProgramRun back = run_program(HOSTCODE, {"--from=IBM939", "-o", dir + "/back.txt"}, host);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir + "/back.txt") == text);
}

// Each code the page lacks once, at a known line and column.
TEST(HostcodeProgram, EveryCodeAPageLacksIsReportedWhereItStands) {
    for (const char* page_name : {"IBM930", "IBM939"}) {
        const CodePage& page = *find_code_page(page_name);
        std::string text = "FIRST\r\n";
        std::vector<std::string> places;
        for (unsigned code = 0x80; code < 0x10000; ++code) {
            const bool single = code < 0x100;
            if (single ? is_sjis_lead(static_cast<std::uint8_t>(code)) || host_single(page, static_cast<unsigned char>(code)) != NO_CODE
                       : !is_sjis_lead(static_cast<std::uint8_t>(code >> 8)) || (code & 0xFF) < 0x40 ||
                             (code & 0xFF) == 0x7F || (code & 0xFF) > 0xFC ||
                             host_double(page, static_cast<std::uint16_t>(code)) != NO_CODE) {
                continue;
            }
            const std::size_t column = places.size() % 5 + 1;
            text += std::string(column - 1, 'x');
            if (!single) {
                text += static_cast<char>(code >> 8);
            }
            text += static_cast<char>(code & 0xFF);
            text += "\r\n";
            char place[64];
            std::snprintf(place, sizeof place, "hostcode: -:%zu:%zu: ", places.size() + 2, column);
            char code_text[16];
            std::snprintf(code_text, sizeof code_text, single ? "0x%02X" : "0x%04X", code);
            places.push_back(std::string(place) + "|" + code_text);
        }
        ASSERT_GT(places.size(), 60u) << page_name;
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            const ProgramRun run = run_program(HOSTCODE, {std::string("--to=") + page_name}, text, fed(feed));
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(hex(run.out), hex("\xc6\xc9\xd9\xe2\xe3\x0d\x25")) << "the first record, and only it";
            std::vector<std::string> lines;
            for (std::size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
                lines.push_back(run.err.substr(start, end - start));
            }
            ASSERT_EQ(lines.size(), places.size() + 1) << page_name;
            for (std::size_t i = 0; i < places.size(); ++i) {
                const std::string place = places[i].substr(0, places[i].find('|'));
                const std::string code = places[i].substr(places[i].find('|') + 1);
                EXPECT_EQ(lines[i].substr(0, place.size()), place);
                EXPECT_NE(lines[i].find(code), std::string::npos) << lines[i];
                EXPECT_TRUE(lines[i].ends_with(std::string(" has no code in ") + page_name)) << lines[i];
            }
            EXPECT_EQ(lines.back(), "hostcode: " + std::to_string(places.size()) + " codes in " +
                                        std::to_string(places.size()) + " places have no code in " + page_name);
        }
    }
}

TEST(HostcodeProgram, AFailedRunLeavesNoOutputFile) {
    const std::string dir = make_temp_dir();
    const std::string out = dir + "/host.dat";
    write_file(dir + "/memo.txt", "ok\r\n\x87\x40\r\n");
    ProgramRun run = run_program(HOSTCODE, {"--to=IBM930", "-o", out, dir + "/memo.txt"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    // The input as the output file is refused, and left as it was.
    run = run_program(HOSTCODE, {"--to=IBM930", dir + "/memo.txt", "--output=" + dir + "/memo.txt"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the input file is the output file"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir + "/memo.txt"), "ok\r\n\x87\x40\r\n");
}

TEST(HostcodeProgram, AFullDeviceIsAWriteError) {
    ProgramOptions options;
    options.stdout_path = "/dev/full";
    const ProgramRun run = run_program(HOSTCODE, {"--to=IBM930"}, "some text\r\n", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("hostcode: write error: ", 0), 0u) << run.err;
}

}  // namespace
