// floor [OUTPUT_BYTES]: the I/O floor of the block filters. It makes the
// system calls a tool makes on a regular file and does no work on the
// bytes: standard input in 1024-byte requests, 16 of them (a span of 16
// KiB) at a time, then the whole 1024-byte blocks of output that span gives
// as 1024-byte write requests, and the rest of the output at the end.
//
// The output is OUTPUT_BYTES long (by default as long as the input), made
// of the input's bytes and spread over the input as the tool's is: after
// each span, as much of it as the input read so far is of the input's size.
// Run it on the tool's input with the size of the tool's output, and the two
// make the same requests of the system.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BLOCK = 1024;
constexpr std::size_t SPAN = 16 * BLOCK;

// The tool's output buffer: its spans' output waits here for whole blocks.
unsigned char input[SPAN];
unsigned char output[4 * SPAN + BLOCK];

bool write_all(const unsigned char* p, std::size_t n) {
    while (n != 0) {
        const ssize_t w = write(1, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    struct stat in_stat {};
    if (fstat(0, &in_stat) != 0) {
        std::perror("floor: standard input");
        return 1;
    }
    const unsigned long long in_size = S_ISREG(in_stat.st_mode) ? static_cast<unsigned long long>(in_stat.st_size) : 0;
    const unsigned long long out_size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : in_size;
    unsigned long long read_so_far = 0;
    unsigned long long written = 0;  // whole blocks, and at the end the rest
    std::size_t held = 0;            // output bytes waiting in `output`
    for (;;) {
        std::size_t got = 0;
        bool at_end = false;
        for (unsigned r = 0; r < SPAN / BLOCK && !at_end; ++r) {
            const ssize_t n = read(0, input + got, BLOCK);
            if (n < 0 && errno == EINTR) {
                --r;
                continue;
            }
            if (n < 0) {
                std::perror("floor: read");
                return 1;
            }
            at_end = n == 0;
            got += static_cast<std::size_t>(n);
        }
        read_so_far += got;
        // The output due by now, at most what fits behind what is held.
        const unsigned long long due = at_end ? out_size : in_size != 0 ? out_size * read_so_far / in_size : read_so_far;
        unsigned long long more = due > written + held ? due - written - held : 0;
        while (more != 0) {
            const std::size_t room = sizeof output - held;
            const std::size_t n = static_cast<std::size_t>(more < room ? more : room);
            for (std::size_t k = 0; k < n; k += SPAN) {
                std::memcpy(output + held + k, input, n - k < SPAN ? n - k : SPAN);
            }
            held += n;
            more -= n;
            const std::size_t whole = at_end ? held : held / BLOCK * BLOCK;
            for (std::size_t k = 0; k < whole; k += BLOCK) {
                if (!write_all(output + k, whole - k < BLOCK ? whole - k : BLOCK)) {
                    std::perror("floor: write");
                    return 1;
                }
            }
            std::memmove(output, output + whole, held - whole);
            held -= whole;
            written += whole;
        }
        if (at_end) {
            if (held != 0 && !write_all(output, held)) {
                std::perror("floor: write");
                return 1;
            }
            return 0;
        }
    }
}
