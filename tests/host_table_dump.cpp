// Writes every entry of the compiled code tables, through the lookups the
// program uses, for host_tables.py to hold against the system's iconv. One
// line an entry, in hex:
//   PAGE host CODE HOSTCODE    CP932 code to host code (single or double byte)
//   PAGE pc HOSTCODE CODE      host code to CP932 code (host double-byte codes as 4 digits)
//   unicode CODE CHARACTER     CP932 code to Unicode
#include <cstdio>

#include "code_page.h"

int main() {
    // Names in any case, and nothing else.
    for (const char* name : {"IBM93", "IBM9300", "IBM-930", "CP932", ""}) {
        if (find_code_page(name) != nullptr) {
            std::fprintf(stderr, "host_table_dump: a page for %s\n", name);
            return 1;
        }
    }
    if (find_code_page("ibm930") != find_code_page("IBM930") ||
        find_code_page("Ibm1399") != find_code_page("IBM1399")) {
        std::fprintf(stderr, "host_table_dump: a name in lower case finds another page\n");
        return 1;
    }
    for (const char* name : {"IBM930", "IBM939", "IBM1390", "IBM1399"}) {
        const CodePage* page = find_code_page(name);
        if (page == nullptr) {
            std::fprintf(stderr, "host_table_dump: no page %s\n", name);
            return 1;
        }
        const char* shown = code_page_name(*page).data();
        for (unsigned code = 0; code < 0x10000; ++code) {
            const auto c = static_cast<std::uint16_t>(code);
            const auto byte = static_cast<unsigned char>(code & 0xFFu);
            const std::uint16_t host = code < 0x100 ? host_single(*page, byte) : host_double(*page, c);
            if (host != NO_CODE) {
                std::printf("%s host %X %X\n", shown, code, unsigned{host});
            }
            const std::uint16_t pc = code < 0x100 ? pc_single(*page, byte) : pc_double(*page, c);
            if (pc != NO_CODE) {
                std::printf("%s pc %0*X %X\n", shown, code < 0x100 ? 2 : 4, code, unsigned{pc});
            }
        }
        std::printf("%s substitutes %X %X\n", shown, unsigned{host_single_substitute(*page)},
                    unsigned{host_double_substitute(*page)});
    }
    for (unsigned code = 0; code < 0x10000; ++code) {
        const char32_t u = cp932_unicode(static_cast<std::uint16_t>(code));
        if (u != 0) {
            std::printf("unicode %X %X\n", code, static_cast<unsigned>(u));
        }
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
