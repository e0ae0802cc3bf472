// The built hostcode as its users run it: standard input from a file and
// from a pipe, standard output to a file, -o, every code a page lacks in
// one run, and failures on a real file system.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "code_page.h"
#include "fake_platform.h"
#include "program_runner.h"
#include "run.h"
#include "sjis.h"

namespace {

// Runs the built program as a child process and checks its exit status, its bytes on standard
// output, its messages and the files it leaves. Where whole conversions are compared, the expected
// bytes come from the same arguments run in this process over the fake platform, so a difference
// points at the way the real program reads and writes. Other tests build their own input and work
// out the expected places and texts. Files are made in temporary folders; the environment and the
// fake `world` are shared by the whole process, so they are set again before each use.
const std::string HOSTCODE = HOSTCODE_PATH;

// Leaves the other options at their defaults, so a test names just the way standard input is fed.
ProgramOptions fed(Feed feed) {
    ProgramOptions options;
    options.feed = feed;
    return options;
}

// The same run in this process, over the fake platform.
std::string in_process(const std::vector<std::string>& args, const std::string& input) {
    // Clears what an earlier run wrote; without it the returned string would begin with old
    // output.
    reset_world(input);
    std::vector<const char*> argv{"hostcode"};
    // The pointers refer into `args`, which the caller keeps alive until the run is over.
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    run_hostcode(static_cast<int>(argv.size()), argv.data(), fake_platform());
    // Just the bytes come back: the status of this run is dropped, so callers check status on the
    // built program.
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
    // The bound is 524288 bytes. The host data is also the input of the way back, so both ways
    // have characters and lines that fall across a request's edge.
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
        // Worked out once for each set of arguments, then held against both feeds, so file and
        // pipe must also agree with each other.
        const std::string expected = in_process(r.args, *r.input);
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            const ProgramRun run = run_program(HOSTCODE, r.args, *r.input, fed(feed));
            EXPECT_EQ(run.status, 0) << r.args[0] << "\n" << run.err;
            // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not hundreds
            // of kilobytes of bytes.
            EXPECT_TRUE(run.out == expected) << r.args[0] << " " << r.args.size() << (feed == Feed::pipe ? " pipe" : " file")
                                             << ": " << run.out.size() << " bytes, not " << expected.size();
        }
    }
    // Back the same way, and with -o into a file.
    const std::string dir = make_temp_dir();
    // `host` was made from `text`, so this closes the circle: line ends, empty lines and both
    // kinds of characters must come back byte for byte, this time through a named output file.
    const ProgramRun back = run_program(HOSTCODE, {"--from=IBM939", "-o", dir + "/back.txt"}, host);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(read_file(dir + "/back.txt") == text);
}

// Each code the page lacks once, at a known line and column.
// SJIS_TARGET naming no target that runs here gets one line on standard
// error, once, and the run goes on with the widest, byte for byte and status
// as without it; a target that runs gets no line. --version names the
// target that runs.
TEST(HostcodeProgram, ATargetThatDoesNotRunIsNamedAndTheWidestRuns) {
    const std::string text = mixed_text();
    const std::string host = in_process({"--to=IBM939"}, text);
    const std::string line_head = "hostcode: SJIS_TARGET=nonesuch is no target this build and processor run (portable";
    for (const Feed feed : {Feed::file, Feed::pipe}) {
        // The strings are passed by pointer, so the large inputs are not copied for each case;
        // both outlive the loop.
        for (const auto& [args, input] : {std::pair{std::vector<std::string>{"--from=IBM939"}, &host},
                                          std::pair{std::vector<std::string>{"--to=IBM939"}, &text},
                                          std::pair{std::vector<std::string>{"--version"}, &text}}) {
            // A value left in the environment of the test itself would otherwise choose the target
            // of the run meant to show the default.
            unsetenv("SJIS_TARGET");
            const ProgramRun widest = run_program(HOSTCODE, args, *input, fed(feed));
            setenv("SJIS_TARGET", "portable", 1);
            const ProgramRun portable = run_program(HOSTCODE, args, *input, fed(feed));
            setenv("SJIS_TARGET", "nonesuch", 1);
            const ProgramRun refused = run_program(HOSTCODE, args, *input, fed(feed));
            // Cleared before the checks, so no later run in this process inherits the refused
            // name.
            unsetenv("SJIS_TARGET");
            const std::string where = args[0];
            EXPECT_EQ(widest.err, "") << where;
            EXPECT_EQ(portable.err, "") << where;
            EXPECT_EQ(portable.status, widest.status) << where;
            EXPECT_EQ(refused.status, widest.status) << where;
            EXPECT_TRUE(refused.out == widest.out) << where;
            // The version text names the target that runs, so the portable run may differ from the
            // widest one here; elsewhere the target must not change a byte.
            if (args[0] == "--version") {
                EXPECT_NE(portable.out.find("\ntarget portable (this build has portable"), std::string::npos) << portable.out;
                EXPECT_NE(widest.out.find("\ntarget "), std::string::npos) << widest.out;
            } else {
                EXPECT_TRUE(portable.out == widest.out) << where;
            }
            if (args[0] == "--to=IBM939") {
                EXPECT_EQ(refused.err, "") << "the way to the host asks for no target";
                continue;
            }
            // `rfind` with position 0 looks only at the start, so this asks whether the message
            // begins with `line_head`.
            EXPECT_EQ(refused.err.rfind(line_head, 0), 0u) << refused.err;
            // The first newline must be the last character, which proves that there is exactly one
            // line.
            EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
            EXPECT_EQ(refused.err.substr(refused.err.size() - 6), " runs\n") << refused.err;
        }
    }
}

TEST(HostcodeProgram, EveryCodeAPageLacksIsReportedWhereItStands) {
    for (const char* page_name : {"IBM930", "IBM939"}) {
        const CodePage& page = *find_code_page(page_name);
        std::string text = "FIRST\r\n";
        std::vector<std::string> places;
        // Starts at 0x80, leaving ASCII out. Codes below 0x100 are tried as single bytes, the rest
        // as a lead byte and a trail byte.
        for (unsigned code = 0x80; code < 0x10000; ++code) {
            const bool single = code < 0x100;
            // Leaves out what is no character of its own (a lead byte alone, or a pair with a
            // wrong lead or a trail outside 0x40 to 0xFC or equal to 0x7F) and what the page can
            // convert. What remains is well formed and has no host code.
            if (single ? is_sjis_lead(static_cast<std::uint8_t>(code)) || host_single(page, static_cast<unsigned char>(code)) != NO_CODE
                       : !is_sjis_lead(static_cast<std::uint8_t>(code >> 8)) || (code & 0xFF) < 0x40 ||
                             (code & 0xFF) == 0x7F || (code & 0xFF) > 0xFC ||
                             host_double(page, static_cast<std::uint16_t>(code)) != NO_CODE) {
                continue;
            }
            // Columns go round from 1 to 5, so a report that gave a fixed column would fail. With
            // 6 places already noted the next code gets column 2, behind one `x`.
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
        // Keeps the checks below from passing on an empty or nearly empty list.
        ASSERT_GT(places.size(), 60u) << page_name;
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            const ProgramRun run = run_program(HOSTCODE, {std::string("--to=") + page_name}, text, fed(feed));
            EXPECT_EQ(run.status, 1);
            // The seven bytes are the five letters and the two of the line end. Output stops
            // before the first line with a missing code, while the reports go on to the end of the
            // input.
            EXPECT_EQ(hex(run.out), hex("\xc6\xc9\xd9\xe2\xe3\x0d\x25")) << "the first record, and only it";
            std::vector<std::string> lines;
            // Cuts at each newline; text behind the last one would not be counted as a line.
            for (std::size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
                lines.push_back(run.err.substr(start, end - start));
            }
            // One line for each place and one for the total. It is an ASSERT because the loop
            // below indexes `lines` by place.
            ASSERT_EQ(lines.size(), places.size() + 1) << page_name;
            for (std::size_t i = 0; i < places.size(); ++i) {
                const std::string place = places[i].substr(0, places[i].find('|'));
                const std::string code = places[i].substr(places[i].find('|') + 1);
                EXPECT_EQ(lines[i].substr(0, place.size()), place);
                EXPECT_NE(lines[i].find(code), std::string::npos) << lines[i];
                EXPECT_TRUE(lines[i].ends_with(std::string(" has no code in ") + page_name)) << lines[i];
            }
            // Each code occurs once, so the number of codes and the number of places are the same.
            EXPECT_EQ(lines.back(), "hostcode: " + std::to_string(places.size()) + " codes in " +
                                        std::to_string(places.size()) + " places have no code in " + page_name);
        }
    }
}

TEST(HostcodeProgram, AFailedRunLeavesNoOutputFile) {
    const std::string dir = make_temp_dir();
    const std::string out = dir + "/host.dat";
    // The first line converts and the second holds a code the page lacks, so the run fails after
    // it has had something to write.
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
    // Linux answers each write to this device with "no space left", so the failure comes from a
    // real system call.
    options.stdout_path = "/dev/full";
    const ProgramRun run = run_program(HOSTCODE, {"--to=IBM930"}, "some text\r\n", options);
    EXPECT_EQ(run.status, 1);
    // Only the start is compared; the system's own wording of the reason follows it.
    EXPECT_EQ(run.err.rfind("hostcode: write error: ", 0), 0u) << run.err;
}

// -o onto what is there: a FIFO and the null device are written as they
// stand, a link stays a link to the file written, a file keeps its mode.
TEST(HostcodeProgram, OutputOntoDevicesLinksAndFilesOfTheirOwnMode) {
    namespace fs = std::filesystem;
    const std::string dir = make_temp_dir();
    write_file(dir + "/memo.txt", "ok\r\n");
    const std::string host = in_process({"--to=IBM930"}, "ok\r\n");
    ASSERT_EQ(host.size(), 4u);
    const std::vector<std::string> args{"--to=IBM930", dir + "/memo.txt", "-o"};
    // Copies the common arguments, which end in `-o`, and adds the output's name as its value.
    auto run_onto = [&](const std::string& output) {
        std::vector<std::string> a = args;
        a.push_back(output);
        return run_program(HOSTCODE, a, "");
    };

    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string through;
    // Opening a FIFO to write waits for a reader, so the reader must be running before the program
    // starts. It reads until the program closes its end, and `through` may be looked at only after
    // the join.
    std::thread reader([&] { through = read_file(fifo); });
    const ProgramRun run = run_onto(fifo);
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(hex(through), hex(host));
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(fifo + ".part"));

    struct stat null_before {};
    struct stat null_after {};
    ASSERT_EQ(::stat("/dev/null", &null_before), 0);
    ASSERT_TRUE(S_ISCHR(null_before.st_mode));
    EXPECT_EQ(run_onto("/dev/null").status, 0);
    ASSERT_EQ(::stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode)) << "/dev/null is still the device";
    // The same device number and inode show that the node was written to, not replaced by a new
    // file of that name.
    EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
    EXPECT_EQ(null_after.st_ino, null_before.st_ino);
    // A link only the system follows: standard output, here a file.
    const ProgramRun own = run_onto("/dev/stdout");
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(hex(own.out), hex(host));

    // A file of mode 600, as itself and behind a relative link from another folder.
    fs::create_directory(dir + "/sub");
    fs::create_directory(dir + "/links");
    for (const std::string& name : {dir + "/sub/own", dir + "/links/link"}) {
        // Old content and mode are set anew on each pass, so the pass through the link does not
        // profit from the file left by the first one.
        write_file(dir + "/sub/own", "old");
        ::chmod((dir + "/sub/own").c_str(), 0600);
        fs::create_symlink("../sub/own", dir + "/links/link");
        EXPECT_EQ(run_onto(name).status, 0) << name;
        EXPECT_EQ(hex(read_file(dir + "/sub/own")), hex(host)) << name;
        EXPECT_EQ(fs::status(dir + "/sub/own").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write)
            << name;
        EXPECT_TRUE(fs::is_symlink(dir + "/links/link")) << name;
        EXPECT_EQ(fs::read_symlink(dir + "/links/link"), "../sub/own");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/sub"), fs::directory_iterator()), 1) << "no .part left";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/links"), fs::directory_iterator()), 1);
        // The next pass makes the link again, and `create_symlink` throws if the name is taken.
        fs::remove(dir + "/links/link");
    }
}

TEST(HostcodeProgram, AnEmptyOrUnmakeableOutputNameIsSaidAsGiven) {
    const ProgramRun empty = run_program(HOSTCODE, {"--to=IBM930", "--output="}, "ok\r\n");
    // An empty name is a usage error, status 2 with the usage text; a file that cannot be made is
    // a failed run, status 1.
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err.rfind("hostcode: the output file's name is empty\nUsage: ", 0), 0u) << empty.err;
    const std::string dir = make_temp_dir();
    // The folder `none` does not exist. The message must show the name as it was given, without
    // `.part`.
    const std::string name = dir + "/none/host.dat";
    const ProgramRun unmade = run_program(HOSTCODE, {"--to=IBM930", "-o", name}, "ok\r\n");
    EXPECT_EQ(unmade.status, 1);
    EXPECT_EQ(unmade.err.rfind("hostcode: " + name + ": cannot make the file: ", 0), 0u) << unmade.err;
}

// A run into -o that is ended from outside, its input a pipe that stalls
// after the first line: status 1, and neither the file nor its .part.
TEST(HostcodeProgram, AnEndingRequestRemovesTheHalfMadeFile) {
    for (const int request : {SIGINT, SIGTERM}) {
        const std::string dir = make_temp_dir();
        const std::string out = dir + "/host.dat";
        // Words for an emulator, if there are any, come first, so the child is started through it.
        std::vector<std::string> words = emulator_words();
        for (const std::string& a : {HOSTCODE, std::string("--to=IBM930"), std::string("-o"), out}) {
            words.push_back(a);
        }
        // `argv` points into the strings of `words`, which must not change from here on; `execvp`
        // needs the null pointer at the end.
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        int feed[2];
        ASSERT_EQ(::pipe(feed), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(feed[0], 0);
            ::close(feed[0]);
            ::close(feed[1]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            // As a user's shell starts it: with the requests at their defaults.
            std::signal(SIGINT, SIG_DFL);
            // A request that is ignored in the parent would stay ignored across `execvp`, and the
            // child would then start with it ignored.
            std::signal(SIGTERM, SIG_DFL);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(feed[0]);
        // The parent keeps its end of the pipe open, so after this line the child waits for more
        // input and does not reach the end.
        ASSERT_EQ(::write(feed[1], "first\r\n", 7), 7);
        // Wait (with a guard against a hang) until the run has made its file.
        for (int i = 0; i < 2000 && !std::filesystem::exists(out + ".part"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(std::filesystem::exists(out + ".part"));
        ::kill(child, request);
        // The pipe is closed only after the child is gone, so what ended it was the request and
        // not the end of its input.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(feed[1]);
        // WIFEXITED tells an exit with status 1 from a death by the signal itself, in which no
        // clean-up of the program's own would have run.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << strsignal(request) << ": " << status;
        EXPECT_FALSE(std::filesystem::exists(out + ".part")) << strsignal(request);
        EXPECT_FALSE(std::filesystem::exists(out)) << strsignal(request);
    }
}

// Past a limit on the file size (ulimit -f), the write fails: a message,
// status 1, and the .part removed.
TEST(HostcodeProgram, AFileSizeLimitIsAFailedWrite) {
#ifdef SJIS_EMULATED
    GTEST_SKIP() << "started from a shell, which the emulator cannot run";
#endif
    const std::string dir = make_temp_dir();
    std::string text;
    // More than 1 MiB of text, far above the limit of 64 blocks, so the write fails partway
    // through the output.
    while (text.size() < 1024 * 1024) {
        text += "A line of text that goes on long enough to fill blocks.\r\n";
    }
    write_file(dir + "/big.txt", text);
    const std::string out = dir + "/host.dat";
    // The shell sets the limit and `exec` puts the program in its place, so the limit holds for it
    // and the status is its own. The words behind the script become `$0`, `$1` and `$2`, which
    // spares quoting the paths.
    const ProgramRun run = run_program(
        "/bin/sh", {"-c", "ulimit -f 64 && exec \"$0\" --to=IBM930 -o \"$1\" \"$2\"", HOSTCODE, out, dir + "/big.txt"}, "");
    // A write past the limit also raises SIGXFSZ, whose default action ends the process; status 1
    // and a message show that the program got the error back instead.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("hostcode: " + out + ": write error: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
