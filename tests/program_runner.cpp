/*
 * Runs a program in a child process with its standard streams on files or a pipe, and gathers its
 * exit status, output and peak memory for a test to compare. run_program prepares a fresh
 * directory and the argument vector before the fork; the child then rearranges its descriptors and
 * limits and becomes the program, while the parent feeds the pipe and waits. Results are read back
 * only after the wait, when the files are complete, and the directory is emptied last. The
 * remaining functions are file and text helpers that tests also call directly.
 */
#include "program_runner.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/sjis-test-XXXXXX";
    // mkdtemp overwrites the six X in place, so it needs this writable buffer, which holds the
    // real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

std::string read_file(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        // A file that cannot be opened reads as empty, so a missing peak report ends up as 0 in
        // max_rss_kib.
        return bytes;
    }
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + path);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string hex(const std::string& bytes, std::size_t most) {
    std::string s;
    // Two digits, a blank and the closing NUL. Without the cast to unsigned char, a byte such as
    // 0x82 would be sign-extended where plain char is signed and no longer fit.
    char cell[4];
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(bytes[i]));
        s += cell;
    }
    if (bytes.size() > most) {
        s += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return s;
}

const std::vector<std::string>& emulator_words() {
    // Static because run_program keeps pointers into these strings until execv.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
#ifdef SJIS_EMULATOR
        // The words of the emulator, apart by '|'.
        const std::string emulator = SJIS_EMULATOR;
        // For "a|b", the first pass takes [0, 1) and moves i to 2; the second finds no bar, so min
        // turns npos into the size 3, and i becomes 4, which ends the loop.
        for (std::size_t i = 0; i <= emulator.size();) {
            const std::size_t end = std::min(emulator.find('|', i), emulator.size());
            w.push_back(emulator.substr(i, end - i));
            i = end + 1;
        }
#endif
        return w;
    }();
    return words;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const ProgramOptions& options) {
    ::signal(SIGPIPE, SIG_IGN);  // a tool that stops reading must not end the test
    const std::string dir = make_temp_dir();
    const std::string in_path = options.stdin_path.empty() ? dir + "/in" : options.stdin_path;
    const std::string out_path = options.stdout_path.empty() ? dir + "/out" : options.stdout_path;
    const std::string err_path = options.stderr_path.empty() ? dir + "/err" : options.stderr_path;
    if (options.stdin_path.empty() && options.feed == Feed::file) {
        write_file(in_path, input);
    }
    int feed[2] = {-1, -1};
    if (options.feed == Feed::pipe && ::pipe(feed) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string report_path = dir + "/peak";
    // Holds borrowed pointers only, so the strings behind them must stay unchanged until the fork.
    // The measuring program and its report path go in front of the program it is to run.
    std::vector<char*> argv;
    for (const std::string& w : emulator_words()) {
        argv.push_back(const_cast<char*>(w.c_str()));
    }
    if (options.measure_memory) {
        argv.push_back(const_cast<char*>(PEAK_MEMORY_PATH));
        argv.push_back(const_cast<char*>(report_path.c_str()));
    }
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    // An ignored SIGPIPE would survive execv, so the child first restores the default action.
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        int in = -1;
        if (options.feed == Feed::pipe) {
            in = feed[0];
            ::close(feed[1]);
        } else {
            in = ::open(in_path.c_str(), O_RDONLY);
        }
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (options.reader_gone) {
            // With the only read end closed, the program's first write to standard output raises
            // SIGPIPE.
            int gone[2];
            if (::pipe(gone) == 0) {
                ::close(gone[0]);
                out = gone[1];
            }
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Closing comes after the dup2 calls, which would otherwise open these descriptors again.
        if (options.close_stdin) {
            ::close(0);
        }
        if (options.close_stdout) {
            ::close(1);
        }
        if (options.close_stderr) {
            ::close(2);
        }
        // Limits carry over execv and bind the child alone.
        if (options.address_space_limit != 0) {
            const rlimit limit{options.address_space_limit, options.address_space_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (options.stack_limit != 0) {
            const rlimit limit{options.stack_limit, options.stack_limit};
            ::setrlimit(RLIMIT_STACK, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent gives up its read end so that writing to a program that has ended fails instead
    // of blocking.
    if (options.feed == Feed::pipe) {
        ::close(feed[0]);
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(feed[1], input.data() + done, input.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;  // the tool has stopped reading
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(feed[1]);
    }
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    ProgramRun run{};
    // A signal 9 gives 137, whether seen here or passed on as an exit status by the measuring
    // program.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    run.out = options.stdout_path.empty() ? read_file(out_path) : "";
    run.err = options.stderr_path.empty() ? read_file(err_path) : "";
    run.max_rss_kib = options.measure_memory ? std::atol(read_file(report_path).c_str()) : 0;
    // rmdir takes only an empty directory, so the files go first; removing one that was never made
    // merely fails.
    std::remove(report_path.c_str());
    std::remove((dir + "/err").c_str());
    std::remove((dir + "/in").c_str());
    std::remove((dir + "/out").c_str());
    ::rmdir(dir.c_str());
    return run;
}
