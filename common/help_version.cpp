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

#if !defined(_WIN32)
// Whether the shell reads the byte, in a word of a command, as itself:
// letters, digits, a few signs and the bytes of a Shift-JIS or UTF-8 name.
bool shell_takes_as_is(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b >= 0x80 ||
           std::strchr("_./+-,:@%=", b) != nullptr;
}
#endif

// Writes a file name on standard error as the shell reads it back: as it
// is when the shell takes every byte of it so, else in the $'...' form, so
// that the note stays one line and the name can be pasted into a command.
// cmd.exe knows no $'...' and a Windows name holds no control byte or '"':
// there a name with a blank or a sign cmd.exe reads is put in quotes.
void write_name(const char* name) {
#if defined(_WIN32)
    if (std::strpbrk(name, " &()[]{}^=;!'+,`~|<>") != nullptr) {
        write_error_text("\"");
        write_error_text(name);
        write_error_text("\"");
    } else {
        write_error_text(name);
    }
#else
    bool plain = true;
    for (const char* p = name; *p != '\0'; ++p) {
        plain = plain && shell_takes_as_is(static_cast<unsigned char>(*p));
    }
    if (plain) {
        write_error_text(name);
        return;
    }
    write_error_text("$'");
    for (const char* p = name; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        char piece[5] = {*p, '\0'};
        switch (b) {
        case '\n': write_error_text("\\n"); break;
        case '\t': write_error_text("\\t"); break;
        case '\r': write_error_text("\\r"); break;
        case '\'': write_error_text("\\'"); break;
        case '\\': write_error_text("\\\\"); break;
        default:
            if (b < 0x20 || b == 0x7F) {
                std::snprintf(piece, sizeof piece, "\\x%02X", b);
            }
            write_error_text(piece);
        }
    }
    write_error_text("'");
#endif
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
            start_note();
            write_error_text("reads standard input only: use ");
            write_error_text(program);
            write_error_text(" < ");
            write_name(argv[i]);
            write_error_text(remark);
            end_note();
            return;
        }
    }
}
