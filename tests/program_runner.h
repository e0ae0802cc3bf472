// Runs a built tool as its users do: standard input from a file or a pipe,
// standard output and standard error to files.
#pragma once

#include <string>
#include <vector>

enum class Feed { file, pipe };

struct ProgramOptions {
    Feed feed = Feed::file;
    std::string stdin_path;       // read this file or directory instead of the input
    std::string stdout_path;      // write here instead of a fresh file
    std::string stderr_path;      // write standard error here instead of a fresh file
    unsigned long long address_space_limit = 0;  // bytes; 0: none
    unsigned long long stack_limit = 0;          // bytes; 0: none
    bool measure_memory = false;  // fill ProgramRun::max_rss_kib
    bool close_stdin = false;     // run with standard input closed
    bool close_stdout = false;    // run with standard output closed
    bool close_stderr = false;    // run with standard error closed
    bool reader_gone = false;     // standard output a pipe whose reader has gone
};

struct ProgramRun {
    int status;        // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
    long max_rss_kib;  // peak resident memory, when measured
};

// The words in front of a built program that run it here: the emulator's
// under a cross build, none natively.
const std::vector<std::string>& emulator_words();

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const ProgramOptions& options = {});

// A fresh directory for a test's files.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The bytes as hex, for failure messages.
std::string hex(const std::string& bytes, std::size_t most = 96);

// The four built tools, by the name that heads their messages.
struct BuiltTool {
    const char* name;
    std::string path;
};

#if defined(WIMBREL_PATH)
inline const BuiltTool BUILT_TOOLS[] = {
    {"Wimbrel", WIMBREL_PATH}, {"Tavagar", TAVAGAR_PATH}, {"Burnetto", BURNETTO_PATH}, {"Pipwick", PIPWICK_PATH}};
#endif
