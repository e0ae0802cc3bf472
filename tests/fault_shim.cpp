// Preloaded into a built tool: the write request on standard output whose
// number (from 1) is in SJIS_FAIL_WRITE_AT, and the read request on standard
// input whose number is in SJIS_FAIL_READ_AT, fail with EIO; all others go
// through. With SJIS_WRITE_LOG set, the size of every write request on
// standard output is appended to that file, a line each.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long request_number(const char* name) {
    const char* at = std::getenv(name);
    return at != nullptr ? std::atol(at) : 0L;
}

void log_request(size_t size) {
    static const char* const path = std::getenv("SJIS_WRITE_LOG");
    if (path == nullptr) {
        return;
    }
    static const long log = ::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%zu\n", size);
    ::syscall(SYS_write, log, line, static_cast<size_t>(n));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static long count = 0;
    static const long fail_at = request_number("SJIS_FAIL_WRITE_AT");
    if (fd == 1 && ++count == fail_at) {
        errno = EIO;
        return -1;
    }
    if (fd == 1) {
        log_request(size);
    }
    return ::syscall(SYS_write, fd, bytes, size);
}

extern "C" ssize_t read(int fd, void* bytes, size_t size) {
    static long count = 0;
    static const long fail_at = request_number("SJIS_FAIL_READ_AT");
    if (fd == 0 && ++count == fail_at) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_read, fd, bytes, size);
}
