// The platform seam: the few system services the text stream layer needs,
// held as data so that tests can run the tools over a fake platform.
#pragma once

#include <cstddef>

enum : int { INPUT_HANDLE = 0, OUTPUT_HANDLE = 1, ERROR_HANDLE = 2 };

// `interrupted` and `would_block` are no failures: the stream layer asks
// again, after waiting for the handle in the second case.
enum class Outcome { done, interrupted, would_block, failed };

// The result of one read or write request; sixteen bytes, so that it comes
// back in two registers.
struct Transfer {
    Outcome outcome;
    int error;          // the platform's error code when failed
    std::size_t count;  // bytes moved when done; 0 on a read means end of file
};

// What a file's name names.
enum class FileKind { missing, regular, folder, other };

struct Platform {
    // One request for up to `size` bytes.
    Transfer (*read)(int handle, unsigned char* buffer, std::size_t size);
    // One request to write `size` bytes; may move fewer.
    Transfer (*write)(int handle, const unsigned char* bytes, std::size_t size);
    // Waits until a handle that would have blocked can be read or written.
    void (*wait_ready)(int handle, bool for_write);
    bool (*is_character_device)(int handle);
    // True for the null device, a character device that takes any bytes and
    // shows none: it is written in blocks, as a file is.
    bool (*is_null_device)(int handle);
    // True for a regular (disk) file: its reads return at once with what
    // there is, so the stream layer may read several blocks ahead.
    bool (*is_regular_file)(int handle);
    // True when standard input and standard output are the same regular file
    // and input has not reached its end: the output would be read again.
    bool (*input_is_output)();
    // Moves a handle's position back by `count` bytes; does nothing when the
    // handle cannot seek.
    void (*move_back)(int handle, std::size_t count);
    // True when `name` names an existing file (anything but a folder).
    bool (*names_file)(const char* name);
    // Closes a handle; 0, or the platform's error code. `written` says
    // whether anything was written on it, so that a handle closed from the
    // start is no failure of a run that wrote nothing.
    int (*close)(int handle, bool written);
    void* (*allocate)(std::size_t size);
    // Grows a block from `allocate`; null when memory runs out (the block stays).
    void* (*reallocate)(void* block, std::size_t size);
    // From here on, Ctrl-C ends the process at once with status 1, unless
    // the process was started with it ignored.
    void (*catch_interrupt)();
    // Ends the process with an 8-bit status; does not return.
    void (*exit)(int status);
    // A one-line text for an error code of this platform.
    const char* (*describe_error)(int error);
    // Files by name, for a program that opens its own: a handle of 3 or
    // more, or -1 with the platform's error code in `error`. For writing, the
    // file is made new and must not exist yet; after catch_termination, the
    // last file made so is removed by an ending request until it is renamed
    // or removed.
    int (*open_file)(const char* name, bool for_write, int* error);
    // Gives `from` the name `to`, replacing a file of that name; 0, or the
    // platform's error code.
    int (*rename_file)(const char* from, const char* to);
    // Removes a file; 0, or the platform's error code.
    int (*remove_file)(const char* name);
    // True when both handles are the same regular (disk) file.
    bool (*same_file)(int handle, int other);
    // What a name is, links followed; `missing` too when it cannot be told.
    FileKind (*file_kind)(const char* name);
    // The name at the end of a chain of links (the name itself when it is
    // no link; the end of a dangling link too), in `target` of `size` bytes;
    // 0, or the platform's error code (a loop, a name too long).
    int (*follow_links)(const char* name, char* target, std::size_t size);
    // Opens an existing file for writing as it stands: not made, not
    // emptied (a device, a FIFO); as open_file.
    int (*open_existing)(const char* name, int* error);
    // Gives the file on `handle` the permission bits (and, where allowed,
    // the owner) of the file `like`; 0, or the platform's error code.
    int (*copy_permissions)(int handle, const char* like);
    // From here on, a request to end the process (Ctrl-C, and on POSIX
    // SIGTERM) removes the file open_file made last, then ends the process
    // with status 1, unless such requests were ignored from the start; a
    // limit on a file's size makes the write fail instead of ending the
    // process.
    void (*catch_termination)();
};

// The platform the executables run on.
const Platform& host_platform();
