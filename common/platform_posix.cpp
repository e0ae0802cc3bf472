// The platform seam over POSIX system calls.
#include "platform.h"

#include "block_arena.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Transfer outcome_of(ssize_t result) {
    if (result >= 0) {
        return {Outcome::done, static_cast<std::size_t>(result), 0};
    }
    if (errno == EINTR) {
        return {Outcome::interrupted, 0, EINTR};
    }
    return {Outcome::failed, 0, errno};
}

Transfer posix_read(int handle, unsigned char* buffer, std::size_t size) {
    return outcome_of(::read(handle, buffer, size));
}

Transfer posix_write(int handle, const unsigned char* bytes, std::size_t size) {
    Transfer result = outcome_of(::write(handle, bytes, size));
    if (result.outcome == Outcome::done && result.count == 0 && size > 0) {
        // A write that moves nothing would repeat for ever: take it for a full device.
        return {Outcome::failed, 0, ENOSPC};
    }
    return result;
}

bool posix_is_character_device(int handle) {
    struct stat status {};
    return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

void posix_move_back(int handle, std::size_t count) {
    ::lseek(handle, -static_cast<off_t>(count), SEEK_CUR);
}

extern "C" void end_on_interrupt(int) {
    ::_exit(1);
}

void posix_catch_interrupt() {
    struct sigaction action {};
    action.sa_handler = end_on_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

void posix_exit(int status) {
    ::_exit(status);
}

const char* posix_describe_error(int error) {
    return std::strerror(error);
}

constexpr Platform POSIX_PLATFORM{
    posix_read,        posix_write,           posix_is_character_device, posix_move_back, arena_allocate,
    arena_reallocate, posix_catch_interrupt, posix_exit,                posix_describe_error,
};

}  // namespace

const Platform& host_platform() {
    return POSIX_PLATFORM;
}
