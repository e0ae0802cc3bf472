// Preloaded into a built tool: the write request on standard output whose
// number (from 1) is in SJIS_FAIL_WRITE_AT fails with EIO; all others go
// through.
#include <cerrno>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static long count = 0;
    static const long fail_at = [] {
        const char* at = std::getenv("SJIS_FAIL_WRITE_AT");
        return at != nullptr ? std::atol(at) : 0L;
    }();
    if (fd == 1 && ++count == fail_at) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_write, fd, bytes, size);
}
