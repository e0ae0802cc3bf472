// The built tools under faults that a parent or the system brings: a write
// failing in the middle, a full device with endless input, a gone reader
// with SIGPIPE ignored, non-blocking descriptors with slow peers, SIGINT
// ignored at start, the input file as output file, a file-size limit, the
// null device, and pipwick's memory on a line that a NUL cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "program_runner.h"

namespace {

using Tool = BuiltTool;

// Starts `path`, with `argument` when not null, on the given descriptors;
// `setup` runs in the child first.
pid_t spawn(const std::string& path, int in, int out, int err, const std::function<void()>& setup = {},
            const char* argument = nullptr) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        if (setup) {
            setup();
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (int fd = 3; fd < 64; ++fd) {
            ::close(fd);
        }
        ::execl(path.c_str(), path.c_str(), argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// The exit status, 128 + the signal, or -1 when the child had to be killed
// after a minute (it would have run for ever).
int wait_bounded(pid_t child) {
    for (int tick = 0; tick < 6000; ++tick) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// A writer that fills `fd` with `unit` for ever, until the reader goes.
std::thread endless_writer(int fd, const std::string& unit) {
    return std::thread([fd, unit] {
        std::string block;
        while (block.size() < 65536) {
            block += unit;
        }
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    });
}

std::string read_all(int fd) {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string text_of(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + " kiwi \x82\xa0\x82\xa2 [x]\r\n";
    }
    return text;
}

// A tool between two pipes: the test writes `feed` and reads `drain`.
struct Piped {
    pid_t child;
    int feed;
    int drain;
};

class FailureManners : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        dir = make_temp_dir();
    }
    void TearDown() override {
        for (const char* name : {"in", "out", "err", "f", "log"}) {
            std::remove((dir + "/" + name).c_str());
        }
        ::rmdir(dir.c_str());
    }
    int open_err() { return ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }
    // Runs `path` between two descriptors, which it closes, to its end; its status.
    int run_between(const std::string& path, int in, int out, const std::function<void()>& setup = {},
                    const char* argument = nullptr) {
        const int e = open_err();
        const pid_t child = spawn(path, in, out, e, setup, argument);
        ::close(in);
        ::close(out);
        ::close(e);
        return wait_bounded(child);
    }
    // `non_blocking` leaves the tool's ends of both pipes so.
    Piped start_piped(const std::string& path, bool non_blocking, const std::function<void()>& setup = {}) {
        int feed[2];
        int drain[2];
        if (::pipe(feed) != 0 || ::pipe(drain) != 0) {
            ADD_FAILURE() << "pipe";
        }
        if (non_blocking) {
            ::fcntl(feed[0], F_SETFL, O_NONBLOCK);
            ::fcntl(drain[1], F_SETFL, O_NONBLOCK);
        }
        const int e = open_err();
        const pid_t child = spawn(path, feed[0], drain[1], e, setup);
        ::close(feed[0]);
        ::close(drain[1]);
        ::close(e);
        return {child, feed[1], drain[0]};
    }
    std::string err() { return read_file(dir + "/err"); }
    std::string dir;
};

// The k-th write request on standard output failing leaves exactly the first
// k - 1 blocks of the clean output, whichever tool and wherever k falls.
TEST_F(FailureManners, AWriteFailingInTheMiddleLeavesTheBlocksBeforeIt) {
#if defined(SJIS_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime does not take a preloaded write";
#else
    const std::string input = text_of(2000);
    write_file(dir + "/in", input);
    for (const Tool& tool : BUILT_TOOLS) {
        const ProgramRun clean = run_program(tool.path, {}, input);
        ASSERT_EQ(clean.status, 0);
        for (const long k : {1L, 2L, 4L, 17L, 40L}) {
            const int in = ::open((dir + "/in").c_str(), O_RDONLY);
            const int out = ::open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int status = run_between(tool.path, in, out, [k] {
                ::setenv("LD_PRELOAD", SHIM_PATH, 1);
                ::setenv("SJIS_FAIL_WRITE_AT", std::to_string(k).c_str(), 1);
            });
            EXPECT_EQ(status, 1) << tool.name << " " << k;
            const std::string got = read_file(dir + "/out");
            EXPECT_EQ(got.size(), 1024 * static_cast<std::size_t>(k - 1)) << tool.name << " " << k;
            EXPECT_EQ(got, clean.out.substr(0, got.size())) << tool.name << " " << k;
            EXPECT_EQ(err(), std::string(tool.name) + " : write error: Input/output error\r\n");
        }
    }
#endif
}

// Under a file-size limit that is no whole number of blocks, the system takes
// the part of a request that fits: the output is then exactly the limit's
// bytes of the clean output. The request after it fails with EFBIG when
// SIGXFSZ is ignored (rule 2's message and status 1); otherwise the signal
// ends the tool, with no message.
TEST_F(FailureManners, AFileSizeLimitKeepsThePartOfARequestThatFits) {
    const std::string input = text_of(2000);
    write_file(dir + "/in", input);
    for (const Tool& tool : BUILT_TOOLS) {
        const ProgramRun clean = run_program(tool.path, {}, input);
        ASSERT_GT(clean.out.size(), 20000u);
        for (const bool ignored : {true, false}) {
            const int in = ::open((dir + "/in").c_str(), O_RDONLY);
            const int out = ::open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int status = run_between(tool.path, in, out, [ignored] {
                const rlimit size{20000, 20000};
                const rlimit no_core{0, 0};
                ::setrlimit(RLIMIT_FSIZE, &size);
                ::setrlimit(RLIMIT_CORE, &no_core);
                ::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            });
            const char* how = ignored ? " with SIGXFSZ ignored" : "";
            EXPECT_EQ(status, ignored ? 1 : 128 + SIGXFSZ) << tool.name << how;
            EXPECT_TRUE(read_file(dir + "/out") == clean.out.substr(0, 20000)) << tool.name << how;
            EXPECT_EQ(err(), ignored ? std::string(tool.name) + " : write error: File too large\r\n" : "") << tool.name;
        }
    }
}

// The null device gets the blocks of a file; /dev/zero, which takes bytes as
// it does but is another device, gets them one at a time.
TEST_F(FailureManners, TheNullDeviceIsWrittenInBlocks) {
#if defined(SJIS_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime does not take a preloaded write";
#else
    const std::string input = text_of(2000);
    write_file(dir + "/in", input);
    for (const Tool& tool : BUILT_TOOLS) {
        const std::size_t size = run_program(tool.path, {}, input).out.size();
        for (const bool null : {true, false}) {
            std::remove((dir + "/log").c_str());
            const int in = ::open((dir + "/in").c_str(), O_RDONLY);
            const int out = ::open(null ? "/dev/null" : "/dev/zero", O_WRONLY);
            ASSERT_GE(out, 0);
            const std::string log = dir + "/log";
            const int status = run_between(tool.path, in, out, [&log] {
                ::setenv("LD_PRELOAD", SHIM_PATH, 1);
                ::setenv("SJIS_WRITE_LOG", log.c_str(), 1);
            });
            EXPECT_EQ(status, 0) << tool.name;
            EXPECT_EQ(err(), "") << tool.name;
            std::string expected;
            for (std::size_t done = 0; done < size; done += null ? 1024 : 1) {
                expected += std::to_string(std::min<std::size_t>(null ? 1024 : 1, size - done)) + "\n";
            }
            const std::string got = read_file(log);
            EXPECT_TRUE(got == expected) << tool.name << (null ? " to /dev/null: " : " to /dev/zero: ")
                                         << std::count(got.begin(), got.end(), '\n') << " requests for " << size
                                         << " bytes";
        }
    }
#endif
}

// A read that fails behind the Ctrl-Z that ends the input is a read the tool
// never needed: from a file, which is read ahead, the run ends as it does
// from a pipe, which never makes that read.
TEST_F(FailureManners, AFailedReadBehindTheCtrlZIsNoFailure) {
#if defined(SJIS_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime does not take a preloaded read";
#else
    const std::string input = "abc\r\n\x1a" + std::string(5000, 'z');
    write_file(dir + "/in", input);
    for (const Tool& tool : BUILT_TOOLS) {
        const ProgramRun clean = run_program(tool.path, {}, input);
        ASSERT_EQ(clean.status, 0);
        for (const bool from_pipe : {false, true}) {
            int in = -1;
            if (from_pipe) {
                int p[2];
                ASSERT_EQ(::pipe(p), 0);
                ASSERT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
                ::close(p[1]);
                in = p[0];
            } else {
                in = ::open((dir + "/in").c_str(), O_RDONLY);
            }
            const int out = ::open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int status = run_between(tool.path, in, out, [] {
                ::setenv("LD_PRELOAD", SHIM_PATH, 1);
                ::setenv("SJIS_FAIL_READ_AT", "3", 1);
            });
            const char* feed = from_pipe ? " from a pipe" : " from a file";
            EXPECT_EQ(status, 0) << tool.name << feed;
            EXPECT_EQ(read_file(dir + "/out"), clean.out) << tool.name << feed;
            EXPECT_EQ(err(), "") << tool.name << feed;
        }
    }
#endif
}

TEST_F(FailureManners, AFullDeviceEndsAnEndlessRun) {
    for (const Tool& tool : BUILT_TOOLS) {
        int feed[2];
        ASSERT_EQ(::pipe(feed), 0);
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        const int e = open_err();
        const pid_t child = spawn(tool.path, feed[0], full, e);
        ::close(feed[0]);
        ::close(full);
        ::close(e);
        std::thread writer = endless_writer(feed[1], "y\n");
        EXPECT_EQ(wait_bounded(child), 1) << tool.name;
        writer.join();
        EXPECT_EQ(err(), std::string(tool.name) + " : write error: No space left on device\r\n");
    }
}

// With SIGPIPE ignored by the parent, a gone reader is a failed write.
TEST_F(FailureManners, AGoneReaderWithSigpipeIgnoredEndsTheRun) {
    for (const Tool& tool : BUILT_TOOLS) {
        const Piped run = start_piped(tool.path, false, [] { ::signal(SIGPIPE, SIG_IGN); });
        std::thread writer = endless_writer(run.feed, "yes\r\n");
        char first[10];
        EXPECT_GT(::read(run.drain, first, sizeof first), 0) << tool.name;
        ::close(run.drain);
        EXPECT_EQ(wait_bounded(run.child), 1) << tool.name;
        writer.join();
        EXPECT_EQ(err(), std::string(tool.name) + " : write error: Broken pipe\r\n");
    }
}

// Non-blocking pipes left by the parent: the tool waits for a slow peer on
// either side and loses nothing.
TEST_F(FailureManners, NonBlockingPipesWithSlowPeersLoseNothing) {
    const std::string input = text_of(6000);
    for (const Tool& tool : BUILT_TOOLS) {
        const ProgramRun clean = run_program(tool.path, {}, input);
        const Piped run = start_piped(tool.path, true);
        std::thread writer([&] {
            // Slow: small pieces with pauses, so the tool's reads find the pipe empty.
            for (std::size_t done = 0; done < input.size(); done += 3001) {
                const std::size_t n = std::min<std::size_t>(3001, input.size() - done);
                if (::write(run.feed, input.data() + done, n) != static_cast<ssize_t>(n)) {
                    break;
                }
                if (done % 30010 == 0) {
                    ::usleep(2000);
                }
            }
            ::close(run.feed);
        });
        // Slow too: the tool's writes find the pipe full.
        ::usleep(50000);
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(run.drain, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            if (got.size() % 7 == 0) {
                ::usleep(1000);
            }
        }
        ::close(run.drain);
        writer.join();
        EXPECT_EQ(wait_bounded(run.child), 0) << tool.name;
        EXPECT_EQ(got.size(), clean.out.size()) << tool.name;
        EXPECT_TRUE(got == clean.out) << tool.name;
        EXPECT_EQ(err(), "") << tool.name;
    }
}

// A SIGINT that the parent ignored (a background job of a script) stays ignored.
TEST_F(FailureManners, AnIgnoredInterruptStaysIgnored) {
    for (const Tool& tool : BUILT_TOOLS) {
        const Piped run = start_piped(tool.path, false, [] { ::signal(SIGINT, SIG_IGN); });
        ASSERT_EQ(::write(run.feed, "abc\r\n", 5), 5);
        ::usleep(100000);
        ::kill(run.child, SIGINT);
        ::usleep(50000);
        ASSERT_EQ(::write(run.feed, "def\r\n", 5), 5) << tool.name;
        ::close(run.feed);
        EXPECT_EQ(wait_bounded(run.child), 0) << tool.name;
        EXPECT_FALSE(read_all(run.drain).empty()) << tool.name;
        ::close(run.drain);
    }
}

// `tool < f >> f` would grow f for ever: the tool refuses before it reads.
TEST_F(FailureManners, InputFileIsOutputFile) {
    const std::string text = "kiwi\r\n";
    for (const Tool& tool : BUILT_TOOLS) {
        const std::string f = dir + "/f";
        write_file(f, text);
        for (const int flags : {O_WRONLY | O_APPEND, O_RDWR}) {
            EXPECT_EQ(run_between(tool.path, ::open(f.c_str(), O_RDONLY), ::open(f.c_str(), flags)), 1) << tool.name;
            EXPECT_EQ(read_file(f), text) << tool.name;
            EXPECT_EQ(err(), std::string(tool.name) + " : input file is output file\r\n");
        }
        // --help and --version alone read nothing, so nothing is refused:
        // their text is all that is written.
        for (const char* argument : {"--help", "--version"}) {
            write_file(f, text);
            const ProgramRun alone = run_program(tool.path, {argument}, "");
            EXPECT_EQ(run_between(tool.path, ::open(f.c_str(), O_RDONLY), ::open(f.c_str(), O_WRONLY | O_APPEND), {},
                                  argument),
                      0)
                << tool.name << " " << argument;
            EXPECT_EQ(read_file(f), text + alone.out) << tool.name << " " << argument;
            EXPECT_EQ(err(), "") << tool.name << " " << argument;
        }
        write_file(f, text);
        // At its end, or a different file: nothing to refuse.
        const int at_end = ::open(f.c_str(), O_RDONLY);
        ::lseek(at_end, 0, SEEK_END);
        EXPECT_EQ(run_between(tool.path, at_end, ::open(f.c_str(), O_WRONLY | O_APPEND)), 0) << tool.name;
        EXPECT_EQ(read_file(f), text) << tool.name;
    }
    // The streams are checked before pipwick's arguments: a bad one gets
    // the refusal alone, and its usage only where the streams pass.
    const std::string f = dir + "/f";
    write_file(f, text);
    EXPECT_EQ(run_between(PIPWICK_PATH, ::open(f.c_str(), O_RDONLY), ::open(f.c_str(), O_WRONLY | O_APPEND), {}, "-X"),
              1);
    EXPECT_EQ(read_file(f), text);
    EXPECT_EQ(err(), "Pipwick : input file is output file\r\n");
    write_file(f, "");
    EXPECT_EQ(run_between(PIPWICK_PATH, ::open(f.c_str(), O_RDONLY), ::open(f.c_str(), O_WRONLY | O_APPEND), {}, "-X"),
              1);
    EXPECT_EQ(err(), " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n");
}

// A ruler or a record that a NUL cuts is stored only up to the NUL, however
// long the line goes on.
TEST_F(FailureManners, PipwickReadsPastANulInFixedMemory) {
#if defined(SJIS_SANITIZED)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    const std::string zeros(48u << 20, '\0');
    ProgramOptions options;
    options.feed = Feed::pipe;
    options.address_space_limit = 40u << 20;
    const ProgramRun ruler = run_program(PIPWICK_PATH, {}, "@ab,cd" + zeros + "\r\nK1 ok\r\n#\r\n", options);
    EXPECT_EQ(ruler.status, 0) << ruler.err;
    EXPECT_EQ(ruler.out, "\r\n" + std::string(66, ' ') + "K1 \r\n\r\n" + std::string(66, ' ') + "k\r\n\r\n");
    const ProgramRun record = run_program(PIPWICK_PATH, {}, "@ab,cd\r\nK1 ok" + zeros + "\r\n#\r\n", options);
    EXPECT_EQ(record.status, 0) << record.err;
    EXPECT_EQ(record.out, "\r\n" + std::string(66, ' ') + "K1 \r\n\r\n" + std::string(66, ' ') + "k\r\n\r\n");
#endif
}

}  // namespace
