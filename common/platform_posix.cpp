// The platform seam over POSIX system calls.
#include "platform.h"

#include "block_arena.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request that moved nothing and failed, by errno.
Transfer failure_of_request() {
    if (errno == EINTR) {
        return {Outcome::interrupted, EINTR, 0};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor left by the parent: wait, then go on.
        return {Outcome::would_block, errno, 0};
    }
    return {Outcome::failed, errno, 0};
}

Transfer posix_read(int handle, unsigned char* buffer, std::size_t size) {
    const ssize_t result = ::read(handle, buffer, size);
    if (result >= 0) [[likely]] {
        return {Outcome::done, 0, static_cast<std::size_t>(result)};
    }
    return failure_of_request();
}

Transfer posix_write(int handle, const unsigned char* bytes, std::size_t size) {
    const ssize_t result = ::write(handle, bytes, size);
    if (result > 0 || (result == 0 && size == 0)) [[likely]] {
        return {Outcome::done, 0, static_cast<std::size_t>(result)};
    }
    if (result == 0) {
        // A write that moves nothing would repeat for ever: take it for a full device.
        return {Outcome::failed, ENOSPC, 0};
    }
    return failure_of_request();
}

void posix_wait_ready(int handle, bool for_write) {
    pollfd p{handle, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    // A hang-up or an error shows in the request that follows.
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

bool posix_is_character_device(int handle) {
    struct stat status {};
    return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

// By its device number, so that the null device is known under any name
// and a device that only shares the driver (a terminal, /dev/zero) is not.
bool posix_is_null_device(int handle) {
    struct stat status {};
    struct stat null {};
    return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(null.st_mode) && status.st_rdev == null.st_rdev;
}

bool posix_is_regular_file(int handle) {
    struct stat status {};
    return ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

bool posix_same_file(int handle, int other) {
    struct stat a {};
    struct stat b {};
    return ::fstat(handle, &a) == 0 && ::fstat(other, &b) == 0 && S_ISREG(a.st_mode) && S_ISREG(b.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool posix_input_is_output() {
    struct stat in {};
    if (!posix_same_file(INPUT_HANDLE, OUTPUT_HANDLE) || ::fstat(INPUT_HANDLE, &in) != 0) {
        return false;
    }
    const off_t position = ::lseek(INPUT_HANDLE, 0, SEEK_CUR);
    return position >= 0 && position < in.st_size;
}

bool posix_names_file(const char* name) {
    struct stat status {};
    return ::stat(name, &status) == 0 && !S_ISDIR(status.st_mode);
}

void posix_move_back(int handle, std::size_t count) {
    ::lseek(handle, -static_cast<off_t>(count), SEEK_CUR);
}

int posix_close(int handle, bool written) {
    if (::close(handle) == 0 || errno == EINTR) {
        // After EINTR the descriptor is gone on Linux; what was written stands.
        return 0;
    }
    return errno == EBADF && !written ? 0 : errno;
}

extern "C" void end_on_interrupt(int) {
    ::_exit(1);
}

// Ends the run by `handler` at `signal`, with SIGINT and SIGTERM held while
// it runs; but a signal the parent ignored (a background job of a script)
// stays ignored.
void catch_signal(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(signal, &action, nullptr);
}

void posix_catch_interrupt() {
    catch_signal(SIGINT, end_on_interrupt);
}

void posix_exit(int status) {
    ::_exit(status);
}

const char* posix_describe_error(int error) {
    return std::strerror(error);
}

// The file made by open_file that an ending request removes: its name is
// kept ready, so that the handler only unlinks and ends. The requests are
// held while the name changes, so that the handler never sees half of one.
char made_name[4096];
volatile std::sig_atomic_t made = 0;
bool termination_caught = false;

// Ctrl-C and SIGTERM held off while a file is made, renamed or removed;
// gives the mask to put back.
sigset_t hold_requests() {
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &held, &before);
    return before;
}

void release_requests(const sigset_t& before) {
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

extern "C" void end_on_request(int) {
    if (made != 0) {
        ::unlink(made_name);
    }
    ::_exit(1);
}

void posix_catch_termination() {
    termination_caught = true;
    catch_signal(SIGINT, end_on_request);
    catch_signal(SIGTERM, end_on_request);
    // Past a limit on a file's size the write fails with EFBIG, and the run says so.
    ::signal(SIGXFSZ, SIG_IGN);
}

// Forgets the made file if it is `name`.
void forget_made(const char* name) {
    if (made != 0 && std::strcmp(made_name, name) == 0) {
        made = 0;
    }
}

int open_retrying(const char* name, int flags, int* error) {
    int handle;
    do {
        handle = ::open(name, flags, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        *error = errno;
    }
    return handle;
}

int posix_open_file(const char* name, bool for_write, int* error) {
    if (!for_write) {
        return open_retrying(name, O_RDONLY | O_CLOEXEC, error);
    }
    const sigset_t before = hold_requests();
    const int handle = open_retrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, error);
    if (handle >= 0 && termination_caught && std::strlen(name) < sizeof made_name) {
        std::strcpy(made_name, name);
        made = 1;
    }
    release_requests(before);
    return handle;
}

int posix_rename_file(const char* from, const char* to) {
    const sigset_t before = hold_requests();
    const int error = ::rename(from, to) != 0 ? errno : 0;
    if (error == 0) {
        forget_made(from);
    }
    release_requests(before);
    return error;
}

int posix_remove_file(const char* name) {
    const sigset_t before = hold_requests();
    const int error = ::unlink(name) != 0 ? errno : 0;
    if (error == 0) {
        forget_made(name);
    }
    release_requests(before);
    return error;
}

FileKind posix_file_kind(const char* name) {
    struct stat status {};
    if (::stat(name, &status) != 0) {
        return FileKind::missing;
    }
    return S_ISREG(status.st_mode) ? FileKind::regular : S_ISDIR(status.st_mode) ? FileKind::folder : FileKind::other;
}

int posix_follow_links(const char* name, char* target, std::size_t size) {
    if (std::strlen(name) >= size) {
        return ENAMETOOLONG;
    }
    std::strcpy(target, name);
    char link[4096];
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = ::readlink(target, link, sizeof link);
        if (n < 0) {
            // No link (EINVAL), or nothing there: the chain ends at this name.
            return 0;
        }
        if (static_cast<std::size_t>(n) >= sizeof link) {
            return ENAMETOOLONG;
        }
        link[n] = '\0';
        // A relative link is read from the folder that holds it.
        const char* slash = std::strrchr(target, '/');
        const std::size_t folder = link[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - target) + 1;
        if (folder + static_cast<std::size_t>(n) >= size) {
            return ENAMETOOLONG;
        }
        std::memcpy(target + folder, link, static_cast<std::size_t>(n) + 1);
    }
    return ELOOP;
}

int posix_open_existing(const char* name, int* error) {
    return open_retrying(name, O_WRONLY | O_CLOEXEC, error);
}

int posix_copy_permissions(int handle, const char* like) {
    struct stat status {};
    if (::stat(like, &status) != 0) {
        return errno;
    }
    // The owner first: a change of owner clears the set-id bits. Where it
    // is not allowed, the file stays its maker's.
    struct stat made_status {};
    if (::fstat(handle, &made_status) == 0 &&
        (made_status.st_uid != status.st_uid || made_status.st_gid != status.st_gid) &&
        ::fchown(handle, status.st_uid, status.st_gid) != 0) {
        errno = 0;
    }
    return ::fchmod(handle, status.st_mode & 07777) == 0 ? 0 : errno;
}

constexpr Platform POSIX_PLATFORM{
    .read = posix_read,
    .write = posix_write,
    .wait_ready = posix_wait_ready,
    .is_character_device = posix_is_character_device,
    .is_null_device = posix_is_null_device,
    .is_regular_file = posix_is_regular_file,
    .input_is_output = posix_input_is_output,
    .move_back = posix_move_back,
    .names_file = posix_names_file,
    .close = posix_close,
    .allocate = arena_allocate,
    .reallocate = arena_reallocate,
    .catch_interrupt = posix_catch_interrupt,
    .exit = posix_exit,
    .describe_error = posix_describe_error,
    .open_file = posix_open_file,
    .rename_file = posix_rename_file,
    .remove_file = posix_remove_file,
    .same_file = posix_same_file,
    .file_kind = posix_file_kind,
    .follow_links = posix_follow_links,
    .open_existing = posix_open_existing,
    .copy_permissions = posix_copy_permissions,
    .catch_termination = posix_catch_termination,
};

}  // namespace

const Platform& host_platform() {
    return POSIX_PLATFORM;
}
