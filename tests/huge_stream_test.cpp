// Each tool over 4 GiB through a pipe, generated on the fly: the output's
// hash against the model's, and peak memory against a run over one unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "program_runner.h"
#include "reference.h"
#include "tables.h"

namespace {

constexpr std::uint64_t TOTAL = 4ull << 30;

struct StreamHash {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::uint64_t bytes = 0;
    void add(const char* p, std::size_t n) {
        std::uint64_t h = hash;
        for (std::size_t i = 0; i < n; ++i) {
            h = (h ^ static_cast<unsigned char>(p[i])) * 0x100000001b3ULL;
        }
        hash = h;
        bytes += n;
    }
};

struct Streamed {
    int status;
    StreamHash out;
    long peak_kib;
};

// Runs `program` (through the peak_memory helper) with `unit` written
// `repeats` times into its standard input, hashing its standard output.
Streamed stream_through(const std::string& program, const std::string& unit, std::uint64_t repeats) {
    ::signal(SIGPIPE, SIG_IGN);
    const std::string dir = make_temp_dir();
    const std::string report = dir + "/peak";
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
        return {-1, {}, 0};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(PEAK_MEMORY_PATH, PEAK_MEMORY_PATH, report.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::thread writer([&] {
        for (std::uint64_t r = 0; r < repeats; ++r) {
            std::size_t done = 0;
            while (done < unit.size()) {
                const ssize_t n = ::write(in[1], unit.data() + done, unit.size() - done);
                if (n <= 0) {
                    ::close(in[1]);
                    return;
                }
                done += static_cast<std::size_t>(n);
            }
        }
        ::close(in[1]);
    });
    Streamed result{};
    static char buffer[1 << 16];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        result.out.add(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peak_kib = std::atol(read_file(report).c_str());
    std::remove(report.c_str());
    ::rmdir(dir.c_str());
    return result;
}

// About 60 KiB of Shift-JIS lines.
std::string text_lines() {
    std::mt19937 random(3);
    std::string s;
    while (s.size() < 60000) {
        for (int k = 0; k < 58; ++k) {
            switch (random() % 4) {
            case 0: s += static_cast<char>(0x82 + random() % 6); s += static_cast<char>(0x40 + random() % 0xBC); break;
            case 1: s += static_cast<char>(0xA1 + random() % 60); break;
            default: s += "abcdefghijklmnopqrstuvwxyz ABC012[]"[random() % 35]; break;
            }
        }
        s += "\r\n";
    }
    return s;
}

// Units that leave their tool in the state they found it in, so that the
// output of many is as many outputs of one: conversion switched off and on
// again for the converters, a ruler section back to pass-through for pipwick.
std::string converter_unit() {
    return text_lines() + "#\r\nnot converted\r\n@\r\n";
}

std::string splitter_unit() {
    return text_lines() + "@id,name,qty\r\nK001 PEAR 12\r\nK002 FIG\r\n#\r\nend\r\n";
}

struct HugeCase {
    const char* name;
    std::string program;
    std::string (*unit)();
    std::string (*expected)(const std::string&);
};

const HugeCase CASES[] = {
    {"wimbrel", WIMBREL_PATH, converter_unit, [](const std::string& u) { return reference::kana(u, forward_map); }},
    {"tavagar", TAVAGAR_PATH, converter_unit, [](const std::string& u) { return reference::kana(u, reverse_map); }},
    {"burnetto", BURNETTO_PATH, converter_unit, [](const std::string& u) { return reference::burnetto(u, ' '); }},
    {"pipwick", PIPWICK_PATH, splitter_unit, [](const std::string& u) { return reference::pipwick(u); }},
};

TEST(HugeStreams, FourGibibytesThroughAPipe) {
    for (const HugeCase& c : CASES) {
        const std::string unit = c.unit();
        const std::uint64_t repeats = (TOTAL + unit.size() - 1) / unit.size();
        const std::string expected_unit = c.expected(unit);
        StreamHash expected;
        for (std::uint64_t r = 0; r < repeats; ++r) {
            expected.add(expected_unit.data(), expected_unit.size());
        }
        const Streamed small = stream_through(c.program, unit, 1);
        const Streamed huge = stream_through(c.program, unit, repeats);
        EXPECT_EQ(huge.status, 0) << c.name;
        EXPECT_EQ(huge.out.bytes, expected.bytes) << c.name;
        EXPECT_EQ(huge.out.hash, expected.hash) << c.name;
        EXPECT_GT(small.peak_kib, 0) << c.name;
        // A margin of 1 MiB for the scatter of one run's peak (some 300 KiB
        // here), against the 4 GiB that memory growing with the input would take.
        EXPECT_LE(huge.peak_kib, small.peak_kib + 1024) << c.name << ": peak resident memory in KiB";
    }
}

}  // namespace
