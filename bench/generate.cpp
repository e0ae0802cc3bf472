// generate KIND MEBIBYTES: deterministic benchmark input on standard output.
//   sjis    Shift-JIS text, 60-byte lines: about 45 % double-byte, 2 % half-width
//           katakana, 17 % lower-case letters, the rest ASCII.
//   ascii   ASCII text, 60-byte lines.
//   long    the Shift-JIS text in lines of 100 000 bytes.
//   ruler   pipwick input: a ruler line, 40 records, a print line, again and again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

unsigned long long state = 0x2545F4914F6CDD1DULL;

unsigned next(unsigned n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>((state >> 11) % n);
}

// One line of `length` text bytes in front of CR LF.
void sjis_line(std::string& out, std::size_t length, bool ascii_only) {
    std::size_t n = 0;
    while (n < length) {
        const unsigned r = next(1000);
        if (!ascii_only && r < 290 && n + 2 <= length) {
            out += static_cast<char>(next(4) == 0 ? 0xE0 + next(10) : 0x82 + next(8));
            out += static_cast<char>(0x40 + next(0xBC));
            n += 2;
            continue;
        }
        if (!ascii_only && r < 316) {
            out += static_cast<char>(0xA1 + next(63));
        } else if (r < (ascii_only ? 170u : 536u)) {
            out += static_cast<char>('a' + next(26));
        } else {
            out += " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-:/()"[next(44)];
        }
        ++n;
    }
    out += "\r\n";
}

void ruler_block(std::string& out) {
    out += "@-------,------------,----------,------\r\n";
    for (int i = 0; i < 40; ++i) {
        std::string record;
        sjis_line(record, 40, false);
        out += record;
    }
    out += "#\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate sjis|ascii|long|ruler MEBIBYTES\n");
        return 2;
    }
    const std::string kind = argv[1];
    const unsigned long long total = std::strtoull(argv[2], nullptr, 10) << 20;
    unsigned long long written = 0;
    std::string chunk;
    while (written < total) {
        chunk.clear();
        while (chunk.size() < (1u << 16)) {
            if (kind == "ruler") {
                ruler_block(chunk);
            } else {
                sjis_line(chunk, kind == "long" ? 99998 : 58, kind == "ascii");
            }
        }
        const std::size_t n = total - written < chunk.size() ? static_cast<std::size_t>(total - written) : chunk.size();
        if (std::fwrite(chunk.data(), 1, n, stdout) != n) {
            return 1;
        }
        written += n;
    }
    return 0;
}
