// Preloaded into a built tool: the write request on standard output whose
// number (from 1) is in SJIS_FAIL_WRITE_AT, and the read request on standard
// input whose number is in SJIS_FAIL_READ_AT, fail with EIO; all others go
// through.
#include <cerrno>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long request_number(const char* name) {
    const char* at = std::getenv(name);
    return at != nullptr ? std::atol(at) : 0L;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static long count = 0;
    static const long fail_at = request_number("SJIS_FAIL_WRITE_AT");
    if (fd == 1 && ++count == fail_at) {
        errno = EIO;
        return -1;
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
