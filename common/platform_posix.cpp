// The platform seam over POSIX system calls.
#include "platform.h"

#include <cerrno>
#include <cstddef>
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

// The first blocks (the stream buffers, as a rule) come from a static arena,
// which spares a short run the set-up of the C heap. Each arena block is
// preceded by its size; arena blocks are never given back.
constexpr std::size_t ARENA_SIZE = 4 * 1024;
constexpr std::size_t ARENA_HEADER = alignof(std::max_align_t);
alignas(std::max_align_t) constinit unsigned char arena[ARENA_SIZE];
constinit std::size_t arena_used = 0;

bool in_arena(const void* block) {
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= arena && p < arena + ARENA_SIZE;
}

void* posix_allocate(std::size_t size) {
    const std::size_t rounded = (size + ARENA_HEADER - 1) / ARENA_HEADER * ARENA_HEADER;
    if (rounded + ARENA_HEADER <= ARENA_SIZE - arena_used) {
        unsigned char* block = arena + arena_used + ARENA_HEADER;
        std::memcpy(block - ARENA_HEADER, &size, sizeof size);
        arena_used += rounded + ARENA_HEADER;
        return block;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* posix_reallocate(void* block, std::size_t size) {
    if (!in_arena(block)) {
        return std::realloc(block, size == 0 ? 1 : size);
    }
    std::size_t old_size = 0;
    std::memcpy(&old_size, static_cast<unsigned char*>(block) - ARENA_HEADER, sizeof old_size);
    void* grown = std::malloc(size == 0 ? 1 : size);
    if (grown != nullptr) {
        std::memcpy(grown, block, old_size < size ? old_size : size);
    }
    return grown;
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
    posix_read,   posix_write,      posix_is_character_device, posix_move_back, posix_allocate,
    posix_reallocate, posix_catch_interrupt, posix_exit,       posix_describe_error,
};

}  // namespace

const Platform& host_platform() {
    return POSIX_PLATFORM;
}
