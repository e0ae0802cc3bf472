#include "help_version.h"

#include <cstdio>
#include <cstring>

#include "targets.h"
#include "text_stream.h"

#if !defined(SJIS_VERSION)
#error "the build defines SJIS_VERSION"
#endif

namespace {

void write_text(const char* text) {
    write_text_bytes(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

}  // namespace

void answer_help_or_version(int argc, const char* const* argv, const char* program, const char* usage) {
    if (argc != 2) {
        return;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        write_text(usage);
        end_run(0);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        write_text(program);
        write_text(" (sjis-filters) " SJIS_VERSION "\n");
        char target[256];
        describe_run_target(target, sizeof target);
        write_text(target);
        write_text("\n");
        end_run(0);
    }
}

void note_file_argument(int argc, const char* const* argv, const char* program, const char* remark) {
    for (int i = 1; i < argc; ++i) {
        if (names_file(argv[i])) {
            char message[256];
            std::snprintf(message, sizeof message, "reads standard input only: use %s < %s%s", program, argv[i], remark);
            write_message(message);
            return;
        }
    }
}
