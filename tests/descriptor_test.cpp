// The built tools on real descriptors that fail or are not files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "program_runner.h"

namespace {

using Tool = BuiltTool;

TEST(Descriptors, StandardInputClosed) {
    for (const Tool& tool : BUILT_TOOLS) {
        ProgramOptions options;
        options.close_stdin = true;
        const ProgramRun run = run_program(tool.path, {}, "", options);
        EXPECT_EQ(run.status, 1) << tool.name;
        EXPECT_EQ(run.out, "") << tool.name;
        EXPECT_EQ(run.err, std::string(tool.name) + " : read error: Bad file descriptor\r\n");
    }
}

TEST(Descriptors, StandardOutputClosed) {
    for (const Tool& tool : BUILT_TOOLS) {
        ProgramOptions options;
        options.close_stdout = true;
        const ProgramRun run = run_program(tool.path, {}, "text\r\n", options);
        EXPECT_EQ(run.status, 1) << tool.name;
        EXPECT_EQ(run.err, std::string(tool.name) + " : write error: Bad file descriptor\r\n");
    }
}

TEST(Descriptors, ReaderGoneEndsTheRunSilently) {
    for (const Tool& tool : BUILT_TOOLS) {
        ProgramOptions options;
        options.reader_gone = true;
        const ProgramRun run = run_program(tool.path, {}, std::string(5000, 'x') + "\r\n", options);
        EXPECT_EQ(run.status, 128 + SIGPIPE) << tool.name;
        EXPECT_EQ(run.err, "") << tool.name;
    }
}

// Reads from `fd` until `want` bytes came or ten seconds passed.
std::string read_for(int fd, std::size_t want) {
    std::string got;
    char buffer[256];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A tool with a raw pseudo-terminal as standard output and a pipe as standard
// input: the test writes `feed` and reads `master`.
struct OnTerminal {
    pid_t child;
    int master;
    int feed;
};

OnTerminal start_on_terminal(const std::string& path) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty";
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    int in[2];
    if (::pipe(in) != 0) {
        ADD_FAILURE() << "pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(slave, 1);
        ::close(in[1]);
        ::close(master);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(slave);
    return {child, master, in[1]};
}

// On a terminal, output is unbuffered: each line reaches it while the tool
// still waits for more input.
TEST(Descriptors, TerminalOutputComesAtOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {WIMBREL_PATH, "\xb1\xb2\r\n"}, {BURNETTO_PATH, " \x82\xa0 ab\r\n"}, {PIPWICK_PATH, "ab\r\n"}};
    for (const auto& [path, expected] : cases) {
        const OnTerminal run = start_on_terminal(path);
        const int master = run.master;
        const pid_t child = run.child;
        const std::string line = path == BURNETTO_PATH ? "\x82\xa0" "ab\n" : "ab\n";
        ASSERT_EQ(::write(run.feed, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(read_for(master, expected.size()), expected) << path;
        ::close(run.feed);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
        ::close(master);
    }
}

// On a terminal the converters and pipwick write a line when it is
// complete, not the half of it that has come so far.
TEST(Descriptors, TerminalGetsWholeLines) {
    for (const std::string& path : {std::string(WIMBREL_PATH), std::string(TAVAGAR_PATH), std::string(PIPWICK_PATH)}) {
        const OnTerminal run = start_on_terminal(path);
        const int master = run.master;
        const pid_t child = run.child;
        ASSERT_EQ(::write(run.feed, "XY", 2), 2);
        pollfd p{master, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 300), 0) << path << ": half a line came out";
        ASSERT_EQ(::write(run.feed, "Z\n", 2), 2);
        EXPECT_EQ(read_for(master, 5), "XYZ\r\n") << path;
        ::close(run.feed);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
        ::close(master);
    }
}

// `wimbrel records.txt` at a terminal would wait silently: the tool says at
// once, while it waits for the terminal's input, that it reads standard input
// only, and then runs as without the argument.
TEST(Descriptors, AFileNameAtATerminalIsToldAtOnce) {
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/records.txt";
    write_file(file, "kiwi\r\n");
    const std::pair<const char*, std::string> cases[] = {
        {WIMBREL_PATH, "Wimbrel : reads standard input only: use wimbrel < " + file + "\r\n"},
        {TAVAGAR_PATH, "Tavagar : reads standard input only: use tavagar < " + file + "\r\n"},
        {BURNETTO_PATH, "Burnetto : reads standard input only: use burnetto < " + file +
                            " (an argument only chooses the $ marker)\r\n"}};
    for (const auto& [path, note] : cases) {
        int master = -1;
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        int out[2];
        int err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(slave, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd = 3; fd < 64; ++fd) {
                ::close(fd);
            }
            ::execl(path, path, file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(slave);
        ::close(out[1]);
        ::close(err[1]);
        EXPECT_EQ(read_for(err[0], note.size()), note) << path;
        // The tool reads the terminal: a line, then the end of input.
        ASSERT_EQ(::write(master, "kiwi\n\x04", 6), 6);
        const std::string expected = run_program(path, {}, "kiwi\n").out;
        EXPECT_EQ(read_for(out[0], expected.size() + 1), expected) << path;
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
        EXPECT_EQ(read_for(err[0], 1), "") << path << ": one line only";
        for (const int fd : {master, out[0], err[0]}) {
            ::close(fd);
        }
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
