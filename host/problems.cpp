/*
 * Counts the problems a conversion meets and turns them into messages and a final status. Each
 * report is tallied in the shared Report, by code or by kind of problem; the first ten places of
 * each are written out at once, and the answer tells the converter whether output must stop. After
 * the last report, finishing goes through the same tallies, names what was left unshown, adds a
 * summary and picks the status. The tallies must be zero before the first report.
 */
#include "problems.h"

namespace {

// Takes the digits from the highest nibble down: 0x8740 in four digits is shifted by 12, 8, 4 and
// 0. More than eight digits would shift a 32-bit value by its own width or more, which is
// undefined.
void put_hex(Messages& m, std::uint32_t code, int digits) {
    char text[12] = "0x";
    for (int i = 0; i < digits; ++i) {
        text[2 + i] = "0123456789ABCDEF"[(code >> (4 * (digits - 1 - i))) & 0xFu];
    }
    message_text(m, text, static_cast<std::size_t>(2 + digits));
}

void put_code(Messages& m, std::uint32_t code) {
    put_hex(m, code, code < 0x100 ? 2 : 4);
}

// Lead byte by range, then six bits in each following byte: U+2460 becomes E2 91 A0.
void put_utf8(Messages& m, char32_t c) {
    char text[4];
    std::size_t n;
    if (c < 0x80) {
        text[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        text[0] = static_cast<char>(0xE0 | (c >> 12));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        text[0] = static_cast<char>(0xF0 | (c >> 18));
        text[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    message_text(m, text, n);
}

// A CP932 code as "① (0x8740)", or "0x8740" where it shows nothing (a
// control byte, a code without a character).
void put_pc_character(Messages& m, std::uint32_t code) {
    // The bound comes before the cast, which would otherwise cut a larger code down to some other
    // character's.
    const char32_t c = code < 0x10000 ? cp932_unicode(static_cast<std::uint16_t>(code)) : 0;
    // Zero, the controls, DEL, 0x80 to 0x9F and the space would show nothing or act on a terminal,
    // so the hex code stands alone.
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        put_code(m, code);
        return;
    }
    put_utf8(m, c);
    message_text(m, " (");
    put_code(m, code);
    message_text(m, ")");
}

// What a problem says, behind its place.
void put_what(Messages& m, const Settings& s, Problem p, std::uint32_t code, std::uint32_t other) {
    // The page is read for every problem, even those that don't name it, so the settings must hold
    // one.
    const std::string_view page = code_page_name(*s.page);
    switch (p) {
    case Problem::no_host_code:
        put_pc_character(m, code);
        message_text(m, " has no code in ");
        message_text(m, page.data(), page.size());
        break;
    case Problem::shift_byte:
        put_code(m, code);
        message_text(m, code == 0x0E ? " is the host's shift-out (SO) and cannot pass as data"
                                     : " is the host's shift-in (SI) and cannot pass as data");
        break;
    case Problem::comes_back:
        put_pc_character(m, code);
        message_text(m, " comes back from ");
        message_text(m, page.data(), page.size());
        message_text(m, " as ");
        put_pc_character(m, other);
        break;
    case Problem::replaced:
        put_pc_character(m, code);
        message_text(m, " is replaced by the map");
        break;
    case Problem::no_pc_code:
        put_code(m, code);
        message_text(m, " has no code in CP932");
        break;
    case Problem::lone_lead:
        put_code(m, code);
        message_text(m, " has no second byte");
        break;
    case Problem::no_front:
        message_text(m, "a double-byte run without its reserved byte in front");
        break;
    case Problem::no_behind:
        message_text(m, "a double-byte run without its reserved byte behind");
        break;
    case Problem::too_long:
        message_text(m, "the record is ");
        message_number(m, other);
        message_text(m, " bytes on the host, longer than ");
        // The limit quoted follows the record form: the length asked for with fixed records,
        // otherwise 32756.
        message_number(m, s.records == Records::fixed ? s.record_length : LONGEST_RECORD);
        break;
    case Problem::so_in_run:
        message_text(m, "SO inside a double-byte run");
        break;
    case Problem::so_open:
        message_text(m, "SO without SI at the record's end");
        break;
    case Problem::odd_run:
        message_text(m, "an odd number of bytes in a double-byte run");
        break;
    case Problem::bad_rdw:
        message_text(m, "a bad record descriptor word ");
        put_hex(m, code, 8);
        break;
    case Problem::cut_short:
        message_text(m, "the input ends inside a record, at byte ");
        message_number(m, other);
        break;
    }
}

// On the way to the host a column of 0 means the whole line and is left out, as for a record that
// is too long. On the way back 0 is a real offset, the record's first byte, and is shown.
void put_place(Messages& m, const Settings& s, Place at) {
    message_text(m, "hostcode: ");
    message_text(m, at.file);
    if (s.direction == Direction::to_host) {
        message_text(m, ":");
        message_number(m, at.line);
        if (at.column != 0) {
            message_text(m, ":");
            message_number(m, at.column);
        }
        message_text(m, ": ");
    } else {
        message_text(m, ": record ");
        message_number(m, at.line);
        message_text(m, ", offset ");
        message_number(m, at.column);
        message_text(m, ": ");
    }
}

bool substitutable(Problem p) {
    return p == Problem::no_host_code || p == Problem::shift_byte || p == Problem::no_pc_code;
}

void put_count(Messages& m, unsigned long long n, const char* one, const char* many) {
    message_number(m, n);
    message_text(m, n == 1 ? one : many);
}

}  // namespace

bool report_problem(Report& r, Problem p, Place at, std::uint32_t code, std::uint32_t other) {
    Messages& m = *r.messages;
    const Settings& s = *r.settings;
    std::uint32_t shown;
    if (of_a_code(p)) {
        // Only a code's first place sets its kind, so a code met later under another kind keeps
        // the first one in the closing lines. The kind is read only where the count isn't zero.
        if (r.code_places[code] == 0) {
            ++r.codes;
            r.code_kind[code] = static_cast<std::uint8_t>(p);
        }
        shown = ++r.code_places[code];
        ++r.code_places_all;
    } else {
        shown = ++r.kind_places[static_cast<int>(p)];
        ++r.other_places;
    }
    // The count was raised first, so places 1 to 10 are written and the 11th is only tallied.
    if (shown <= SHOWN_PLACES) {
        put_place(m, s, at);
        put_what(m, s, p, code, other);
        message_text(m, "\n");
    }
    // A check run never substitutes, so there even a missing code answers true.
    if (s.substitute && !s.check && substitutable(p)) {
        r.substituted = true;
        return false;
    }
    return true;
}

int finish_report(Report& r) {
    Messages& m = *r.messages;
    const Settings& s = *r.settings;
    if (r.code_places_all + r.other_places == 0) {
        return STATUS_DONE;
    }
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        // With 13 places of one code, ten were shown already and this line says "in 3 more
        // places".
        if (r.code_places[code] > SHOWN_PLACES) {
            message_text(m, "hostcode: ");
            put_what(m, s, static_cast<Problem>(r.code_kind[code]), code, 0);
            message_text(m, ", in ");
            put_count(m, r.code_places[code] - SHOWN_PLACES, " more place\n", " more places\n");
        }
    }
    // Problems of a code never raise these counters, so only the kinds about the text's form can
    // appear here.
    for (int k = 0; k < PROBLEM_KINDS; ++k) {
        if (r.kind_places[k] > SHOWN_PLACES) {
            message_text(m, "hostcode: ");
            put_what(m, s, static_cast<Problem>(k), 0, 0);
            message_text(m, ", in ");
            put_count(m, r.kind_places[k] - SHOWN_PLACES, " more place\n", " more places\n");
        }
    }
    message_text(m, "hostcode: ");
    if (r.code_places_all > 0) {
        put_count(m, r.codes, " code in ", " codes in ");
        put_count(m, r.code_places_all, " place", " places");
        if (s.check) {
            // The singular needs one code in one place; one code in two places takes "they are".
            message_text(m, r.codes == 1 && r.code_places_all == 1 ? " would not come back as it is"
                                                                   : " would not come back as they are");
        } else if (s.direction == Direction::to_host) {
            message_text(m, r.codes == 1 ? " has no code in " : " have no code in ");
            const std::string_view page = code_page_name(*s.page);
            message_text(m, page.data(), page.size());
        } else {
            message_text(m, r.codes == 1 ? " has no code in CP932" : " have no code in CP932");
        }
        if (r.substituted) {
            message_text(m, ": substituted");
        }
        if (r.other_places > 0) {
            message_text(m, "; ");
            put_count(m, r.other_places, " other problem", " other problems");
        }
    } else {
        put_count(m, r.other_places, " problem", " problems");
    }
    message_text(m, "\n");
    // A single problem of form outweighs any substitutions: the status is then 1, and the caller
    // removes the partial output file instead of renaming it. Status 3 means that every problem
    // was a code given a substitute.
    if (r.other_places > 0 || !r.substituted) {
        return STATUS_PROBLEMS;
    }
    return STATUS_SUBSTITUTED;
}
