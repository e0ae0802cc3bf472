#include "run.h"

#include <cstdio>
#include <cstring>

#include "convert.h"
#include "host_io.h"
#include "map_file.h"
#include "options.h"
#include "problems.h"

#if !defined(SJIS_VERSION)
#error "the build defines SJIS_VERSION"
#endif

namespace {

struct Run {
    const Platform* platform;
    Settings settings;
    Messages messages;
    Output out;
    int status;
    char target[1024];   // -o: the file written, links followed
    FileKind kind;       // what it is before the run
};

void say(Run& r, const char* name, const char* what, int error) {
    Messages& m = r.messages;
    message_text(m, "hostcode: ");
    if (name != nullptr) {
        message_text(m, name);
        message_text(m, ": ");
    }
    message_text(m, what);
    if (error != 0) {
        message_text(m, ": ");
        message_text(m, r.platform->describe_error(error));
    }
    message_text(m, "\n");
}

int finish(Run& r, int status) {
    flush_messages(r.messages);
    if (r.platform->close(ERROR_HANDLE, r.messages.failed || r.messages.used > 0) != 0 || r.messages.failed) {
        status = STATUS_PROBLEMS;
    }
    return status;
}

void write_stdout(const Platform& platform, const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t size = std::strlen(text);
    while (size > 0) {
        const Transfer t = platform.write(OUTPUT_HANDLE, bytes, size);
        if (t.outcome == Outcome::interrupted) {
            continue;
        }
        if (t.outcome != Outcome::done || t.count == 0) {
            return;
        }
        bytes += t.count;
        size -= t.count;
    }
}

const char* shown_name(const char* file) {
    return std::strcmp(file, "-") == 0 ? "-" : file;
}

// Opens an input; standard input for "-".
int open_input(Run& r, const char* file) {
    if (std::strcmp(file, "-") == 0) {
        return INPUT_HANDLE;
    }
    int error = 0;
    const int handle = r.platform->open_file(file, false, &error);
    if (handle < 0) {
        say(r, file, "cannot open", error);
    }
    return handle;
}

// -o: the file the name leads to, and what it is. A link is followed, so
// that the link stays and its file is written; a folder is refused.
bool find_target(Run& r) {
    const char* name = r.settings.output_name;
    if (std::strlen(name) > 1000) {
        say(r, nullptr, "the output file's name is too long", 0);
        return false;
    }
    // What the name leads to is told first: a device is opened by the name
    // given, which may be a link only the system can follow (/dev/stdout).
    r.kind = r.platform->file_kind(name);
    if (r.kind == FileKind::folder) {
        say(r, name, "is a folder", 0);
        return false;
    }
    if (r.kind == FileKind::other) {
        std::memcpy(r.target, name, std::strlen(name) + 1);
        return true;
    }
    const int error = r.platform->follow_links(name, r.target, sizeof r.target);
    if (error != 0) {
        say(r, name, "cannot follow the link", error);
        return false;
    }
    return true;
}

// Every input opens, and none is the output: checked before anything is written.
bool check_inputs(Run& r) {
    const Platform& platform = *r.platform;
    int output = -1;
    if (r.settings.output_name != nullptr) {
        // Only a regular file can be read back as an input; a device or a
        // FIFO is not opened before the run writes it.
        if (r.kind == FileKind::regular) {
            int error = 0;
            output = platform.open_file(r.target, false, &error);
        }
    } else if (!r.settings.check) {
        output = OUTPUT_HANDLE;
    }
    bool good = true;
    for (const char* file : r.settings.files) {
        const int handle = open_input(r, file);
        if (handle < 0) {
            good = false;
            continue;
        }
        if (output >= 0 && platform.same_file(handle, output)) {
            say(r, file, "the input file is the output file", 0);
            good = false;
        }
        if (handle != INPUT_HANDLE) {
            platform.close(handle, false);
        }
    }
    if (output > OUTPUT_HANDLE) {
        platform.close(output, false);
    }
    return good;
}

// -o: a device or a FIFO is written as it stands. A file is written beside
// itself under a free name (`partial`), renamed onto it at the end; one that
// exists already gives the new file its permissions.
int open_output(Run& r, char* partial, std::size_t size) {
    const Platform& platform = *r.platform;
    const char* name = r.settings.output_name;
    int error = 0;
    if (r.kind == FileKind::other) {
        const int handle = platform.open_existing(r.target, &error);
        if (handle < 0) {
            say(r, name, "cannot open", error);
        }
        return handle;
    }
    int handle = -1;
    for (int attempt = 0; attempt < 10 && handle < 0; ++attempt) {
        if (attempt == 0) {
            std::snprintf(partial, size, "%s.part", r.target);
        } else {
            std::snprintf(partial, size, "%s.part%d", r.target, attempt);
        }
        handle = platform.open_file(partial, true, &error);
        // A name taken (by a run before) gives way to the next; any other failure ends the search.
        if (handle < 0 && platform.file_kind(partial) == FileKind::missing) {
            break;
        }
    }
    if (handle < 0) {
        say(r, name, "cannot make the file", error);
        return -1;
    }
    if (r.kind == FileKind::regular) {
        error = platform.copy_permissions(handle, r.target);
        if (error != 0) {
            say(r, name, "cannot give the new file the permissions of the old", error);
            platform.close(handle, false);
            platform.remove_file(partial);
            return -1;
        }
    }
    return handle;
}

template <typename Converter>
bool convert_files(Run& r, Converter& c, unsigned char* input_buffer) {
    for (const char* file : r.settings.files) {
        InputFile in{open_input(r, file), shown_name(file), input_buffer, false, 0};
        if (in.handle < 0) {
            return false;
        }
        begin_file(c, in.name);
        for (;;) {
            const std::size_t n = read_block(*r.platform, in);
            if (n == 0) {
                break;
            }
            if constexpr (requires { c.ended; }) {
                convert_to_host(c, in.buffer, n);
                if (c.ended) {
                    break;
                }
            } else {
                convert_to_pc(c, in.buffer, n);
            }
            if (r.out.failed) {
                break;
            }
        }
        if (in.handle != INPUT_HANDLE) {
            r.platform->close(in.handle, false);
        }
        if (in.failed) {
            say(r, file, "read error", in.error);
            r.out.stopped = true;
            return false;
        }
        if (r.out.failed) {
            return false;
        }
        end_file(c);
    }
    return true;
}

}  // namespace

int run_hostcode(int argc, const char* const* argv, const Platform& platform, bool plain, std::size_t target) {
    // Ctrl-C ends the run with status 1, as in the other tools, and removes
    // a half-made output file first.
    platform.catch_termination();
    Run r{};
    r.platform = &platform;
    r.messages.platform = &platform;
    const ParseResult parsed = parse_arguments(argc, argv, r.settings);
    switch (parsed.parsed) {
    case Parsed::help:
        write_stdout(platform, USAGE);
        return finish(r, STATUS_DONE);
    case Parsed::version:
        {
            // The target line, as the other tools give it; a refused
            // SJIS_TARGET is said on standard error.
            char refused[256];
            char line[256];
            run_target(refused, sizeof refused);
            describe_run_target(line, sizeof line);
            if (refused[0] != '\0') {
                say(r, nullptr, refused, 0);
            }
            write_stdout(platform, "hostcode (sjis-filters) " SJIS_VERSION "\n");
            write_stdout(platform, line);
            write_stdout(platform, "\n");
        }
        return finish(r, STATUS_DONE);
    case Parsed::usage:
        say(r, nullptr, parsed.message, 0);
        message_text(r.messages, USAGE);
        return finish(r, STATUS_USAGE);
    case Parsed::run:
        break;
    }
    Settings& s = r.settings;
    if (s.files.empty()) {
        s.files.push_back("-");
    }

    // Every block the run needs, taken once: its memory is the same whatever the input.
    auto* input_buffer = static_cast<unsigned char*>(platform.allocate(READ_REQUEST));
    auto* hold = static_cast<unsigned char*>(platform.allocate(HOLD));
    auto* pairs = static_cast<std::uint16_t*>(platform.allocate(0x10000 * sizeof(std::uint16_t)));
    auto* chars = static_cast<std::uint16_t*>(platform.allocate(0x10000 * sizeof(std::uint16_t)));
    auto* code_places = static_cast<std::uint32_t*>(platform.allocate(0x10000 * sizeof(std::uint32_t)));
    auto* code_kind = static_cast<std::uint8_t*>(platform.allocate(0x10000));
    CodeMap map{};
    if (s.map_name != nullptr) {
        map.first = static_cast<std::uint32_t*>(platform.allocate(0x10000 * sizeof(std::uint32_t)));
        map.count = static_cast<std::uint8_t*>(platform.allocate(0x10000));
        map.capacity = 0x10000;
        map.items = static_cast<std::uint16_t*>(platform.allocate(map.capacity * sizeof(std::uint16_t)));
    }
    if (input_buffer == nullptr || hold == nullptr || pairs == nullptr || chars == nullptr || code_places == nullptr ||
        code_kind == nullptr || (s.map_name != nullptr && (map.first == nullptr || map.count == nullptr || map.items == nullptr))) {
        say(r, nullptr, "out of memory", 0);
        return finish(r, STATUS_PROBLEMS);
    }
    std::memset(code_places, 0, 0x10000 * sizeof(std::uint32_t));
    if (s.map_name != nullptr) {
        std::memset(map.first, 0, 0x10000 * sizeof(std::uint32_t));
        std::memset(map.count, 0, 0x10000);
        char error[320];
        if (!load_map(platform, s.map_name, *s.page, map, error, sizeof error)) {
            say(r, nullptr, error, 0);
            return finish(r, STATUS_PROBLEMS);
        }
    }
    if ((s.output_name != nullptr && !find_target(r)) || !check_inputs(r)) {
        return finish(r, STATUS_PROBLEMS);
    }
    char partial[1100] = "";
    int output = OUTPUT_HANDLE;
    if (s.output_name != nullptr) {
        output = open_output(r, partial, sizeof partial);
        if (output < 0) {
            return finish(r, STATUS_PROBLEMS);
        }
    }

    Tables tables{};
    tables.pairs = pairs;
    tables.chars = chars;
    tables.plain = plain;
    const CodeMap* used_map = s.map_name != nullptr ? &map : nullptr;
    make_tables(s, used_map, tables);
    r.out = Output{&platform, output, hold, 0, 0, 0, 0, false, s.check, s.records != Records::lines, false, false, 0};
    Report report{&r.messages, &s, code_places, code_kind, {}, 0, 0, 0, false};

    bool read_all;
    if (s.direction == Direction::to_host) {
        ToHost c{};
        c.s = &s;
        c.tables = &tables;
        c.map = used_map;
        c.out = &r.out;
        c.report = &report;
        start_to_host(c);
        read_all = convert_files(r, c, input_buffer);
        if (read_all) {
            finish_to_host(c);
        }
    } else {
        ToPc c{};
        c.s = &s;
        c.tables = &tables;
        c.out = &r.out;
        c.report = &report;
        c.target = target;
        start_to_pc(c);
        read_all = convert_files(r, c, input_buffer);
    }
    if (!r.out.failed) {
        write_committed(r.out);
    }
    int status = finish_report(report);
    if (!read_all) {
        status = STATUS_PROBLEMS;
    }
    if (r.out.failed) {
        say(r, s.output_name, "write error", r.out.error);
        status = STATUS_PROBLEMS;
    }
    if (!s.check) {
        const int close_error = platform.close(output, true);
        if (close_error != 0 && !r.out.failed) {
            say(r, s.output_name, "write error", close_error);
            status = STATUS_PROBLEMS;
        }
    }
    // A device or a FIFO has what was written; a file is renamed or removed.
    if (s.output_name != nullptr && r.kind != FileKind::other) {
        if (status == STATUS_DONE || status == STATUS_SUBSTITUTED) {
            const int error = platform.rename_file(partial, r.target);
            if (error != 0) {
                say(r, s.output_name, "cannot rename the finished file to it", error);
                status = STATUS_PROBLEMS;
            }
        }
        if (status != STATUS_DONE && status != STATUS_SUBSTITUTED) {
            platform.remove_file(partial);
        }
    }
    return finish(r, status);
}
