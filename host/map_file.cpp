/*
 * Reads a user's replacement file into a CodeMap for one code page. load_map takes the whole file
 * into memory, cuts it into lines and hands each to parse_line, which reads the character, then
 * its replacement as quoted text (read_text) or as host codes (read_code). Both forms append to
 * the shared `items` through add_item, and the line's entry in `first` and `count` is set only
 * once the whole line has passed. The first bad line ends the load, with its reason carried in
 * Parser.
 */
#include "map_file.h"

#include <cstdio>
#include <cstring>

#include "sjis.h"

namespace {

// The most a map file may hold.
constexpr std::size_t LONGEST_MAP = 1024 * 1024;

bool is_blank(unsigned char b) {
    return b == ' ' || b == '\t';
}

int hex_digit(unsigned char b) {
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    if (b >= 'a' && b <= 'f') {
        return b - 'a' + 10;
    }
    if (b >= 'A' && b <= 'F') {
        return b - 'A' + 10;
    }
    return -1;
}

// The unread part of a line: readers move `p` forward and never past `end`, and no NUL ends the
// text.
struct Line {
    const unsigned char* p;
    const unsigned char* end;
};

void skip_blanks(Line& l) {
    while (l.p < l.end && is_blank(*l.p)) {
        ++l.p;
    }
}

bool at_field_end(const Line& l) {
    return l.p == l.end || is_blank(*l.p);
}

// A code written 0xHH or 0xHHHH, ending at a blank or the line's end; the
// digits' count in `digits`.
bool read_code(Line& l, std::uint16_t& code, int& digits) {
    // `l` and `code` change only on success, so a caller can try this form and fall back to
    // another. "0x8754" gives 0x8754 with digits 4.
    if (l.end - l.p < 3 || l.p[0] != '0' || (l.p[1] != 'x' && l.p[1] != 'X')) {
        return false;
    }
    const unsigned char* q = l.p + 2;
    unsigned value = 0;
    digits = 0;
    while (q < l.end && !is_blank(*q)) {
        const int d = hex_digit(*q);
        // A fifth digit is refused here, which also keeps the value within 16 bits.
        if (d < 0 || digits == 4) {
            return false;
        }
        value = value << 4 | static_cast<unsigned>(d);
        ++digits;
        ++q;
    }
    if (digits != 2 && digits != 4) {
        return false;
    }
    code = static_cast<std::uint16_t>(value);
    l.p = q;
    return true;
}

// Says whether a code can stand as FROM. A lead byte alone is no character, and CR, LF and Ctrl-Z
// are control bytes of the text itself. 0x8754 passes: 0x87 is a lead byte and 0x54 is not below
// 0x40.
bool is_cp932_code(std::uint16_t code) {
    if (code < 0x100) {
        return !is_sjis_lead(static_cast<std::uint8_t>(code)) && code != '\r' && code != '\n' && code != 0x1A;
    }
    return is_sjis_lead(static_cast<std::uint8_t>(code >> 8)) && (code & 0xFF) >= 0x40;
}

bool is_host_double(std::uint16_t code) {
    const unsigned lead = code >> 8u, second = code & 0xFFu;
    // 0x4040 is the one code allowed with a byte of 0x40: 0x4041 and 0x4140 are both refused, as
    // is 0x00C1.
    return code == 0x4040 || (lead >= 0x41 && lead <= 0xFE && second >= 0x41 && second <= 0xFE);
}

struct Parser {
    const CodePage* page;
    CodeMap* map;
    const char* problem;
};

// Appends one host code to the replacement whose items began at `start`. Both limits are tested
// before the store, so `items` is never written past its capacity.
bool add_item(Parser& parser, std::uint16_t item, std::size_t start) {
    CodeMap& map = *parser.map;
    if (map.item_count - start == MOST_ITEMS) {
        parser.problem = "more host codes than a replacement may have (32)";
        return false;
    }
    if (map.item_count == map.capacity) {
        parser.problem = "more replacements than a map may hold";
        return false;
    }
    map.items[map.item_count++] = item;
    return true;
}

// PC text in double quotes, each character put in as its host code.
bool read_text(Parser& parser, Line& l, std::size_t start) {
    // The caller has seen the opening quote at l.p; this steps over it.
    ++l.p;
    for (;;) {
        if (l.p == l.end) {
            parser.problem = "the text has no closing double quote";
            return false;
        }
        unsigned char b = *l.p++;
        if (b == '"') {
            return true;
        }
        if (b == '\\') {
            if (l.p == l.end || (*l.p != '"' && *l.p != '\\')) {
                parser.problem = "only \\\" and \\\\ are escapes";
                return false;
            }
            b = *l.p++;
        }
        std::uint16_t host;
        // The second byte is taken together with its lead, so one that equals a backslash, as in
        // 0x835C, is not read as an escape.
        if (is_sjis_lead(b)) {
            if (l.p == l.end) {
                parser.problem = "the text ends inside a double-byte character";
                return false;
            }
            host = host_double(*parser.page, static_cast<std::uint16_t>(b << 8 | *l.p++));
        } else {
            // SO and SI are refused before the lookup, because the page's tables leave them to the
            // caller.
            host = b == 0x0E || b == 0x0F ? NO_CODE : host_single(*parser.page, b);
        }
        if (host == NO_CODE) {
            parser.problem = "the text holds a character that the code page lacks";
            return false;
        }
        if (!add_item(parser, host, start)) {
            return false;
        }
    }
}

bool parse_line(Parser& parser, Line l) {
    skip_blanks(l);
    if (l.p == l.end || *l.p == '#') {
        return true;
    }
    // FROM: a code, or one character as itself.
    std::uint16_t from = 0;
    int digits = 0;
    // Tried on a copy, so a character that merely looks like the start of a code, such as a lone
    // 0, is still read as itself.
    Line code_field = l;
    if (read_code(code_field, from, digits)) {
        l = code_field;
    } else if (is_sjis_lead(*l.p) && l.end - l.p >= 2) {
        from = static_cast<std::uint16_t>(l.p[0] << 8 | l.p[1]);
        l.p += 2;
    } else {
        // A lead byte with nothing behind it also lands here, and is_cp932_code then refuses it. A
        // blank or # cannot be given as itself, having been skipped or taken as a comment above;
        // 0x20 and 0x23 name them.
        from = *l.p++;
    }
    if (!at_field_end(l) || !is_cp932_code(from)) {
        parser.problem = "the first field is not one CP932 character or its code";
        return false;
    }
    CodeMap& map = *parser.map;
    // A character and its code reach the same entry, so giving one in each form counts as a
    // repeat.
    if (map.first[from] != 0) {
        parser.problem = "a second replacement for the same character";
        return false;
    }
    skip_blanks(l);
    if (l.p == l.end || *l.p == '#') {
        parser.problem = "no replacement after the character";
        return false;
    }
    const std::size_t start = map.item_count;
    if (*l.p == '"') {
        if (!read_text(parser, l, start)) {
            return false;
        }
        if (!at_field_end(l)) {
            parser.problem = "something stands behind the closing double quote";
            return false;
        }
        skip_blanks(l);
    } else {
        // Runs at least once, since the line's end and # were ruled out above. A comment needs a
        // blank in front of it: read_code refuses a # that touches a code.
        while (l.p < l.end && *l.p != '#') {
            std::uint16_t host = 0;
            if (!read_code(l, host, digits)) {
                parser.problem = "a replacement is PC text in double quotes or host codes 0xHH and 0xHHHH";
                return false;
            }
            // The number of digits decides the kind: 0xC1 is a single byte, while 0x00C1 is held
            // to the double-byte rule and refused.
            if ((digits == 2 && (host == 0x0E || host == 0x0F)) || (digits == 4 && !is_host_double(host))) {
                parser.problem = digits == 2 ? "0x0E and 0x0F are shift codes, put in as needed"
                                             : "not a double-byte host code (0x4040, or two bytes 0x41 to 0xFE)";
                return false;
            }
            if (!add_item(parser, host, start)) {
                return false;
            }
            skip_blanks(l);
        }
    }
    if (l.p != l.end && *l.p != '#') {
        parser.problem = "something stands behind the replacement";
        return false;
    }
    // The index is stored plus 1 so that 0 can mean no replacement: with 5 items already held,
    // "(1)" adds three and gives first 6, count 3. An empty text "" is still an entry, with count
    // 0.
    map.first[from] = static_cast<std::uint32_t>(start + 1);
    map.count[from] = static_cast<std::uint8_t>(map.item_count - start);
    return true;
}

}  // namespace

// Adds to `map` without clearing it: on entry `first` must be 0 for each unmapped code, and
// `item_count` must be the number of items in use. After a failure the entries of earlier lines
// remain, so the map is only partly filled.
bool load_map(const Platform& platform, const char* name, const CodePage& page, CodeMap& map, char* error,
              std::size_t error_size) {
    int open_error = 0;
    const int handle = platform.open_file(name, false, &open_error);
    if (handle < 0) {
        std::snprintf(error, error_size, "%s: cannot open: %s", name, platform.describe_error(open_error));
        return false;
    }
    // One byte more than the limit, so that a file of exactly LONGEST_MAP bytes can be told from a
    // longer one.
    auto* text = static_cast<unsigned char*>(platform.allocate(LONGEST_MAP + 1));
    if (text == nullptr) {
        platform.close(handle, false);
        std::snprintf(error, error_size, "%s: no memory to read it", name);
        return false;
    }
    std::size_t size = 0;
    for (;;) {
        const Transfer t = platform.read(handle, text + size, LONGEST_MAP + 1 - size);
        if (t.outcome == Outcome::interrupted || t.outcome == Outcome::would_block) {
            continue;
        }
        if (t.outcome == Outcome::failed) {
            platform.close(handle, false);
            std::snprintf(error, error_size, "%s: read error: %s", name, platform.describe_error(t.error));
            return false;
        }
        // Going on only while size is within the limit keeps each request at one byte or more, so
        // a count of 0 means the end of the file.
        if (t.count == 0 || size + t.count > LONGEST_MAP) {
            size += t.count;
            break;
        }
        size += t.count;
    }
    platform.close(handle, false);
    if (size > LONGEST_MAP) {
        std::snprintf(error, error_size, "%s: longer than a map may be (1 MiB)", name);
        return false;
    }
    // Lines end at LF, a CR in front of it dropped; a Ctrl-Z ends the text.
    const unsigned char* p = text;
    const unsigned char* const end = text + size;
    const void* ctrl_z = std::memchr(p, 0x1A, size);
    const unsigned char* const text_end = ctrl_z != nullptr ? static_cast<const unsigned char*>(ctrl_z) : end;
    Parser parser{&page, &map, nullptr};
    for (unsigned long line = 1; p < text_end; ++line) {
        // A plain byte search is enough: the second byte of a double-byte character is 0x40 or
        // above, so it is never an LF.
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(text_end - p));
        const unsigned char* line_end = lf != nullptr ? static_cast<const unsigned char*>(lf) : text_end;
        const unsigned char* next = line_end < text_end ? line_end + 1 : text_end;
        if (line_end > p && line_end[-1] == '\r') {
            --line_end;
        }
        if (!parse_line(parser, {p, line_end})) {
            std::snprintf(error, error_size, "%s:%lu: %s", name, line, parser.problem);
            return false;
        }
        p = next;
    }
    return true;
}
