// Plain models of the tools over whole strings, with no limit on line length
// or on the number of records: what the tools must write, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// The parameter is unsigned because a plain char above 0x7F may be negative and would match
// neither range. Bytes 0xA0 to 0xDF lie between the ranges and so count as single bytes.
inline bool lead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The input as the tools see it: CRs dropped, cut at the first 0x1A.
inline std::string normalise(const std::string& raw) {
    std::string s;
    for (const char c : raw) {
        if (c == '\x1a') {
            break;
        }
        // Every CR goes, not just one in front of a line feed, so "a\rb" becomes "ab"; the models
        // put a CR back at each line end they write.
        if (c != '\r') {
            s += c;
        }
    }
    return s;
}

// The lines of the input; a last line without a line feed counts.
inline std::vector<std::string> lines(const std::string& raw) {
    const std::string s = normalise(raw);
    std::vector<std::string> result;
    std::string line;
    for (const char c : s) {
        if (c == '\n') {
            result.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Only a remainder with bytes in it is a line: "a\n" gives one line, not a second empty one,
    // while "\n" still gives one empty line from the loop.
    if (!line.empty()) {
        result.push_back(line);
    }
    return result;
}

// A line's text: up to its first NUL.
inline std::string text_of(const std::string& line) {
    // Without a NUL, find gives npos and substr takes the whole line.
    return line.substr(0, line.find('\0'));
}

// Expects text whose CRs are already dropped, since a CR in front of a line feed would come out
// twice.
inline std::string dos(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Conversion starts on, and the switch holds across lines until the next '#' or '@' line. Those
// lines are taken whole and write nothing, not even a line end.
template <typename Map>
std::string kana(const std::string& raw, const Map& map) {
    std::string out;
    bool on = true;
    for (const std::string& line : lines(raw)) {
        if (!line.empty() && (line[0] == '#' || line[0] == '@')) {
            on = line[0] == '@';
            continue;
        }
        std::string text = text_of(line);
        if (on) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto b = static_cast<unsigned char>(text[i]);
                // Both bytes of a pair are skipped, because a second byte may have the value of a
                // letter: in 0x83 0x61 the 0x61 must stay. A lead byte at the end of the text just
                // ends the loop.
                if (lead(b)) {
                    ++i;
                } else {
                    text[i] = static_cast<char>(map[b]);
                }
            }
        }
        out += text + "\r\n";
    }
    return out;
}

// Works on the whole input rather than on lines, so NULs are kept and a pair may take a line feed
// as its second byte. With '$', "kiwi \x82\xa0\n" becomes "kiwi $\x82\xa0$\r\n".
inline std::string burnetto(const std::string& raw, char marker) {
    const std::string s = normalise(raw);
    std::string out;
    bool in_run = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (lead(b)) {
            if (!in_run) {
                out += marker;
            }
            in_run = true;
            // A lead byte that ends the input has no partner; substr then gives that one byte.
            out += s.substr(i, 2);
            ++i;
        } else {
            // The closing marker waits for the next single byte, so a run that reaches the end of
            // the input stays unclosed.
            if (in_run) {
                out += marker;
            }
            in_run = false;
            out += s[i];
        }
    }
    return dos(out);
}

// Half of what is left of 136 columns: a width of 3 gives 66. The type is signed because a wider
// field gives a negative result, which field_line takes as no spaces.
inline long long pad(long long width) {
    return (136 - width) / 2;
}

inline std::string field_line(long long spaces, const std::string& text, std::size_t begin,
                              std::size_t end) {
    std::string line(spaces > 0 ? static_cast<std::size_t>(spaces) : 0, ' ');
    // A record that ends before the field begins gives the spaces alone; one that ends inside it
    // gives what it has.
    if (begin < text.size()) {
        line += text.substr(begin, (end < text.size() ? end : text.size()) - begin);
    }
    return line + "\r\n";
}

inline std::string pipwick(const std::string& raw) {
    std::string out;
    bool ruler_mode = false;
    // With this single position, a '#' before any ruler finds no field and writes just its line
    // end.
    std::vector<std::size_t> pos{0};
    std::vector<std::string> held;
    for (const std::string& whole : lines(raw)) {
        const std::string line = text_of(whole);
        const char first = whole.empty() ? '\0' : whole[0];
        if (first == '@') {
            ruler_mode = true;
            held.clear();
            pos.clear();
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == ',') {
                    pos.push_back(i);
                }
            }
            // The ruler's end closes the last field, and keeps pos[0] valid for a ruler without
            // commas. "@ab,cd," gives the positions 3, 6 and 7.
            pos.push_back(line.size());
            out += "\r\n";
        } else if (first == '#') {
            ruler_mode = false;
            out += "\r\n";
            for (std::size_t k = 0; k + 1 < pos.size(); ++k) {
                // The width counts the comma in front of the field, but the text starts behind it:
                // positions 3 and 6 give width 3 and the columns 4 and 5. The held records stay,
                // so a second '#' writes them again.
                const long long w = static_cast<long long>(pos[k + 1] - pos[k]);
                for (const std::string& record : held) {
                    out += field_line(pad(w), record, pos[k] + 1, pos[k + 1]);
                }
                out += "\r\n";
            }
        } else if (!ruler_mode) {
            out += line + "\r\n";
        } else {
            // The first field goes out as the record is read; the others wait for the '#', which
            // writes them column by column.
            out += field_line(pad(static_cast<long long>(pos[0])), line, 0, pos[0]);
            held.push_back(line);
        }
    }
    return out;
}

// What pipwick writes on standard error: for each ruler, the first record
// behind it on whose double-byte character (lead or second byte) a comma
// falls, by its line and the comma's column, both from 1; the messages
// headed by `tool`.
inline std::string pipwick_warnings(const std::string& raw, const std::string& tool = "Pipwick") {
    std::string err;
    bool ruler_mode = false;
    bool warned = false;
    std::vector<std::size_t> commas;
    std::size_t number = 0;
    for (const std::string& whole : lines(raw)) {
        ++number;
        const std::string line = text_of(whole);
        const char first = whole.empty() ? '\0' : whole[0];
        if (first == '@') {
            ruler_mode = true;
            warned = false;
            commas.clear();
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == ',') {
                    commas.push_back(i);
                }
            }
        } else if (first == '#') {
            ruler_mode = false;
        } else if (ruler_mode && !warned) {
            std::vector<bool> double_byte(line.size(), false);
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (lead(static_cast<unsigned char>(line[i]))) {
                    double_byte[i] = true;
                    if (i + 1 < line.size()) {
                        double_byte[++i] = true;
                    }
                }
            }
            for (const std::size_t c : commas) {
                // Both indexes count from 0. For the ruler "@-,-" and the record "K\x82\xa0" the
                // comma at 2 meets the second byte of the pair, which is told as column 3.
                if (c < line.size() && double_byte[c]) {
                    err += tool + " : line " + std::to_string(number) + ", column " + std::to_string(c + 1) +
                           ": a ruler comma falls on a double-byte character\r\n";
                    warned = true;
                    break;
                }
            }
        }
    }
    return err;
}

}  // namespace reference
