/*
 * Turns the command line into Settings, or into a result that asks for the help, the version or a
 * usage message. parse_arguments walks the arguments once, storing each option as it comes and
 * adding the other arguments to the file list; long names are looked up by find_option, which also
 * takes abbreviations. Rules that join several options are tested after the walk, so the order in
 * which options are given does not matter to them. A bad argument ends the walk at once.
 */
#include "options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

const char USAGE[] =
    "Usage: hostcode --to=PAGE [OPTION]... [FILE]...\n"
    "       hostcode --from=PAGE [OPTION]... [FILE]...\n"
    "Converts CP932 DOS text to a Japanese host code page and back; PAGE is\n"
    "IBM930, IBM939, IBM1390 or IBM1399. With no FILE, or -, reads standard input.\n"
    "  --to=PAGE           PC text to host records\n"
    "  --from=PAGE         host records to PC text with CR LF\n"
    "  -o, --output=FILE   write FILE, made only when the run succeeds\n"
    "  --reserved[=CHAR]   a reserved byte (space, or $) in front of and behind\n"
    "                      each double-byte run takes its SO and SI\n"
    "  --line-end=END      crlf (0x0D 0x25, the default), nl (0x15), lf (0x25), none\n"
    "  --record-length=N   fixed records of N bytes, padded with 0x40\n"
    "  --truncate          cut a longer record to N bytes at a character's end\n"
    "  --rdw               variable records behind record descriptor words\n"
    "  --substitute        the substitution character where a code is missing\n"
    "  --check             no output: report what would not come back as it is\n"
    "  --map=FILE          replacements made before converting\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "Status: 0 done, 1 problems or errors, 2 bad usage, 3 done with substitutions.\n"
    "See hostcode(1).\n";

namespace {

// With `optional`, a value counts only when joined by =; the next argument is never taken for it.
enum class Takes { nothing, value, optional };

struct LongOption {
    const char* name;
    Takes takes;
};

// Each name added here can make a shorter form ambiguous: --rd means rdw, while --re fits both
// reserved and record-length.
constexpr LongOption LONG_OPTIONS[] = {
    {"to", Takes::value},        {"from", Takes::value},          {"output", Takes::value},
    {"reserved", Takes::optional}, {"line-end", Takes::value},    {"record-length", Takes::value},
    {"truncate", Takes::nothing}, {"rdw", Takes::nothing},        {"substitute", Takes::nothing},
    {"check", Takes::nothing},   {"map", Takes::value},           {"help", Takes::nothing},
    {"version", Takes::nothing},
};

// `format` must hold exactly one %.*s, which prints `what` by its length, so a view into the
// middle of an argument needs no NUL behind it. A message too long for the result is cut.
ParseResult usage(const char* format, std::string_view what) {
    ParseResult r{Parsed::usage, ""};
    std::snprintf(r.message, sizeof r.message, format, static_cast<int>(what.size()), what.data());
    return r;
}

// The option that `name` names in full or as the start of only one name;
// null when none does (`ambiguous` set when several do).
const LongOption* find_option(std::string_view name, bool& ambiguous) {
    const LongOption* found = nullptr;
    ambiguous = false;
    for (const LongOption& option : LONG_OPTIONS) {
        const std::string_view full = option.name;
        // An exact match wins at once, so a name stays usable even if it is also the start of a
        // longer one.
        if (full == name) {
            return &option;
        }
        if (full.starts_with(name)) {
            // `found` stays set after the first match, so a second and any further one leave
            // `ambiguous` true.
            ambiguous = found != nullptr;
            found = &option;
        }
    }
    return ambiguous ? nullptr : found;
}

bool parse_count(const char* text, std::size_t& value) {
    if (*text == '\0') {
        return false;
    }
    std::size_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Testing n before it is multiplied keeps it from overflowing, however many digits follow.
        // The result can still be above LONGEST_RECORD, so the caller tests the range itself.
        if (*p < '0' || *p > '9' || n > LONGEST_RECORD) {
            return false;
        }
        n = n * 10 + static_cast<std::size_t>(*p - '0');
    }
    value = n;
    return true;
}

}  // namespace

// Sets only what the arguments name, so `s` must come in holding its defaults, with record_length
// 0. The names stored in it point into argv, which must outlive it.
ParseResult parse_arguments(int argc, const char* const* argv, Settings& s) {
    bool to_given = false;
    bool from_given = false;
    bool line_end_given = false;
    bool rdw_given = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone - is kept as a file name, and files may stand between options. After --
        // everything is a file, even with a dash in front.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            s.files.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        // -o FILE, -oFILE
        if (arg[1] != '-') {
            if (arg[1] != 'o') {
                return usage("unknown option '%.*s'", arg);
            }
            if (arg[2] != '\0') {
                s.output_name = arg + 2;
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, so -o --check names a file
                // called --check.
                s.output_name = argv[++i];
            } else {
                return usage("option '%.*s' needs a file name", arg);
            }
            continue;
        }
        // --name, --name=value, --name value
        const std::string_view text = arg + 2;
        const std::size_t equals = text.find('=');
        // Without an = sign, `equals` is npos and the name is the whole text.
        const std::string_view name = text.substr(0, equals);
        bool ambiguous = false;
        const LongOption* option = find_option(name, ambiguous);
        if (option == nullptr) {
            return usage(ambiguous ? "ambiguous option '--%.*s'" : "unknown option '--%.*s'", name);
        }
        // --output= gives an empty value, not a null one, so it does not take the next argument;
        // the empty name is refused after the walk.
        const char* value = equals == std::string_view::npos ? nullptr : arg + 2 + equals + 1;
        if (option->takes == Takes::nothing && value != nullptr) {
            return usage("option '--%.*s' takes no value", option->name);
        }
        if (option->takes == Takes::value && value == nullptr) {
            if (i + 1 >= argc) {
                return usage("option '--%.*s' needs a value", option->name);
            }
            value = argv[++i];
        }
        // From here on the table's full name is compared, so an abbreviation acts just as the full
        // option does.
        const std::string_view chosen = option->name;
        // Returns before the checks that join options, so --help works without --to or --from; a
        // bad argument in front of it is still reported first.
        if (chosen == "help") {
            return {Parsed::help, ""};
        }
        if (chosen == "version") {
            return {Parsed::version, ""};
        }
        if (chosen == "to" || chosen == "from") {
            s.page = find_code_page(value);
            if (s.page == nullptr) {
                return usage("unknown code page '%.*s' (IBM930, IBM939, IBM1390 or IBM1399)", value);
            }
            // A later --to or --from replaces the page and direction. Repeating the same one is
            // allowed, and giving both is caught after the walk.
            s.direction = chosen == "to" ? Direction::to_host : Direction::to_pc;
            (chosen == "to" ? to_given : from_given) = true;
        } else if (chosen == "output") {
            s.output_name = value;
        } else if (chosen == "reserved") {
            s.reserved = true;
            if (value != nullptr) {
                // An empty value fails on value[0], and value[1] is read only when value[0] is a
                // space or $.
                if ((value[0] != ' ' && value[0] != '$') || value[1] != '\0') {
                    return usage("the reserved byte is a space or $, not '%.*s'", value);
                }
                s.reserved_char = static_cast<unsigned char>(value[0]);
            }
        } else if (chosen == "line-end") {
            const std::string_view v = value;
            line_end_given = true;
            if (v == "crlf") {
                s.line_end = LineEnd::crlf;
            } else if (v == "nl") {
                s.line_end = LineEnd::nl;
            } else if (v == "lf") {
                s.line_end = LineEnd::lf;
            } else if (v == "none") {
                s.line_end = LineEnd::none;
            } else {
                return usage("unknown line end '%.*s' (crlf, nl, lf or none)", v);
            }
        } else if (chosen == "record-length") {
            if (!parse_count(value, s.record_length) || s.record_length == 0 || s.record_length > LONGEST_RECORD) {
                return usage("the record length is a number from 1 to 32756, not '%.*s'", value);
            }
            // Keeps `records` at rdw when --rdw came first, so that either order ends in the same
            // state.
            s.records = rdw_given ? Records::rdw : Records::fixed;
        } else if (chosen == "truncate") {
            s.truncate = true;
        } else if (chosen == "rdw") {
            s.records = Records::rdw;
            rdw_given = true;
        } else if (chosen == "substitute") {
            s.substitute = true;
        } else if (chosen == "check") {
            s.check = true;
        } else if (chosen == "map") {
            s.map_name = value;
        }
    }
    // Equal flags mean that both were given or neither was.
    if (to_given == from_given) {
        return usage("%.*s", to_given ? "give --to or --from, not both" : "give --to=PAGE or --from=PAGE");
    }
    // A length of 0 is refused above, so a nonzero one shows that --record-length was given.
    if (rdw_given && s.record_length != 0) {
        return usage("%.*s", "give --record-length or --rdw, not both");
    }
    // Tested by whether the option was given, not by its value, so even --line-end=none is refused
    // here.
    if (s.records != Records::lines && line_end_given) {
        return usage("%.*s", "fixed and RDW records have no line end: --line-end goes without them");
    }
    // Stands behind the --rdw test, so --rdw with --record-length and --truncate is reported as
    // the clash of the first two.
    if (s.truncate && s.records != Records::fixed) {
        return usage("%.*s", "--truncate goes with --record-length");
    }
    if (s.direction == Direction::to_pc && (s.check || s.map_name != nullptr || s.truncate)) {
        return usage("%.*s", "--check, --map and --truncate go with --to");
    }
    if (s.output_name != nullptr && s.output_name[0] == '\0') {
        return usage("%.*s", "the output file's name is empty");
    }
    if (s.check && s.output_name != nullptr) {
        return usage("%.*s", "--check writes nothing: it takes no --output");
    }
    return {Parsed::run, ""};
}
