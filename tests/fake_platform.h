// A platform in memory: input from a string, every write request recorded,
// and a failure, an interruption or a short transfer wherever a test asks.
#pragma once

#include <string>
#include <vector>

#include "platform.h"
#include "text_stream.h"

struct WriteRequest {
    int handle;
    std::string bytes;
};

// A file of the fake world, by name; handles 3 and on are opened files.
struct FakeFile {
    std::string name;
    std::string bytes;
    bool exists = true;
    FileKind kind = FileKind::regular;  // `other`: a device, written as it stands
    std::string link;                   // a link to this name, when not empty
    unsigned mode = 0644;
};

struct OpenedFile {
    std::size_t file;      // index in FakeWorld::disk
    std::size_t position;  // of the next read
    bool for_write;
    bool open;
};

struct FakeWorld {
    std::string input;
    std::size_t input_position = 0;
    std::size_t read_limit = 0;     // most bytes a read request returns; 0: no limit
    long fail_read_at = -1;         // this read request (from 0) fails
    int read_error = 5;             // EIO
    long fail_write_at = -1;        // this write request (from 0) fails
    int write_error = 28;           // ENOSPC
    std::size_t write_limit = 0;    // most bytes a write request takes; 0: no limit
    bool interrupt_each = false;    // every request is interrupted once before it goes through
    long block_read_at = -1;        // this read request (from 0) would block once
    long block_write_at = -1;       // this write request (from 0) would block once
    bool input_is_output = false;
    int close_error[3] = {0, 0, 0}; // what closing each handle returns
    std::string error_text;         // the text of every error code, when set
    long fail_allocation_at = -1;   // this allocation (from 0) fails
    bool character_device[3] = {false, false, false};
    bool null_device[3] = {false, false, false};  // a character device written in blocks
    std::vector<std::string> files;  // the names that name existing files
    bool regular_file[3] = {true, false, false};  // standard input is read ahead
    std::vector<FakeFile> disk;      // files that open_file finds or makes
    std::string fail_open;           // opening this name fails (EACCES)
    int rename_error = 0;            // what renaming returns
    long same_as_output = -1;        // this handle is the same file as standard output
    int link_error = 0;              // what following links returns
    int permissions_error = 0;       // what copying permissions returns

    long reads = 0;
    long writes = 0;
    long allocations = 0;
    bool interrupted_pending = true;
    std::vector<std::size_t> read_requests;  // sizes asked for
    std::vector<WriteRequest> write_requests;
    std::string written[3];  // bytes that reached each handle
    std::size_t moved_back = 0;
    bool interrupt_caught = false;
    bool termination_caught = false;
    long waits = 0;              // waits for a handle that would have blocked
    bool closed[3] = {false, false, false};
    std::vector<void*> blocks;
    std::vector<std::size_t> allocation_sizes;  // of each allocation, failed ones included
    std::vector<OpenedFile> opened;  // handle 3 + i
};

// The fake disk's file of that name, made if need be.
FakeFile& fake_file(const std::string& name);
// Whether the fake disk holds a file of that name.
bool fake_file_exists(const std::string& name);

extern FakeWorld world;

// What the fake exit throws to end a run.
struct RunEnded {
    int status;
};

// Clears the world (freeing the blocks of the last run) and sets the input.
void reset_world(const std::string& input = "");

const Platform& fake_platform();

// The result of a run over the fake platform.
struct FakeRun {
    int status;
    std::string out;
    std::string err;
};

// Runs `body` after init_text_streams and refuse_input_as_output over the
// fake platform, then end_run(0) unless the body ends the run itself.
template <typename Body>
int run_fake(const char* tool, Body&& body) {
    try {
        init_text_streams(tool, fake_platform());
        refuse_input_as_output();
        body();
        end_run(0);
    } catch (const RunEnded& ended) {
        return ended.status;
    }
}

// The same on a fresh world holding `input`.
template <typename Body>
FakeRun run_on(const std::string& input, Body&& body, const char* tool = "Tool") {
    reset_world(input);
    const int status = run_fake(tool, body);
    return {status, world.written[OUTPUT_HANDLE], world.written[ERROR_HANDLE]};
}
