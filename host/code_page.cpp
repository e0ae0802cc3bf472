// Finding a page by name, and what the generated tables promise.
#include "code_page.h"

#include "sjis.h"

namespace {

constexpr unsigned char SO = 0x0E, SI = 0x0F;

constexpr unsigned lead_of(unsigned code) { return code >> 8u; }
constexpr unsigned second_of(unsigned code) { return code & 0xFFu; }

// A host double-byte code: both bytes 0x41 to 0xFE, or the double-byte space 0x4040.
constexpr bool is_host_double(unsigned code) {
    const unsigned lead = lead_of(code), second = second_of(code);
    return code == 0x4040 || (lead >= 0x41 && lead <= 0xFE && second >= 0x41 && second <= 0xFE);
}

// A CP932 double-byte code: a lead byte and a second byte 0x40 to 0xFC but 0x7F.
constexpr bool is_cp932_double(unsigned code) {
    const unsigned second = second_of(code);
    return is_sjis_lead(static_cast<std::uint8_t>(lead_of(code))) && second >= 0x40 && second <= 0xFC &&
           second != 0x7F;
}

// A code that CP932 has a character for (NUL's is 0 in Unicode too).
constexpr bool is_cp932_character(unsigned code) {
    return code == 0 || (code < 0x10000 && cp932_unicode(static_cast<std::uint16_t>(code)) != 0);
}

// Calls `each(code, value)` for every double-byte code of `rows` (by lead byte) that has a value.
template <typename Each>
constexpr bool every_double(const std::array<std::uint16_t, 256>& rows, Each each) {
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (rows[lead] == 0) {
            continue;
        }
        const CodeRow& row = CODE_ROWS[rows[lead]];
        for (unsigned second = 0; second < 256; ++second) {
            if (row[second] != NO_CODE && !each(lead << 8u | second, unsigned{row[second]})) {
                return false;
            }
        }
    }
    return true;
}

// PC to host: single bytes to single bytes and double-byte codes to double-byte
// codes, from CP932 characters only, and never to SO or SI.
constexpr bool to_host_holds(const CodePage& page) {
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned host = page.host_single[b];
        if (host != NO_CODE && (host >= 0x100 || host == SO || host == SI || !is_cp932_character(b))) {
            return false;
        }
    }
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (page.host_rows[lead] != 0 && !is_sjis_lead(static_cast<std::uint8_t>(lead))) {
            return false;
        }
    }
    return every_double(page.host_rows, [](unsigned pc, unsigned host) {
        return is_cp932_double(pc) && is_cp932_character(pc) && is_host_double(host);
    });
}

// Host to PC: every code comes back as one CP932 character; SO and SI are
// no characters; a single byte comes back as a single byte but for ¢ £ ¬,
// which CP932 has only as double-byte codes.
constexpr bool to_pc_holds(const CodePage& page) {
    if (page.pc_single[SO] != NO_CODE || page.pc_single[SI] != NO_CODE) {
        return false;
    }
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned pc = page.pc_single[b];
        if (pc != NO_CODE && (!is_cp932_character(pc) || pc == SO || pc == SI ||
                              (pc >= 0x100 && pc != 0x8191 && pc != 0x8192 && pc != 0x81CA))) {
            return false;
        }
    }
    return every_double(page.pc_rows, [](unsigned host, unsigned pc) {
        return is_host_double(host) && is_cp932_double(pc) && is_cp932_character(pc);
    });
}

// A host double-byte code that comes back to the PC goes out again as
// itself, but for the `moved` codes, which go to the page's other code of
// the same character.
template <std::size_t N>
constexpr bool host_codes_come_back(const CodePage& page, const std::array<unsigned, N>& moved) {
    return every_double(page.pc_rows, [&page, &moved](unsigned host, unsigned pc) {
        const unsigned again = host_double(page, static_cast<std::uint16_t>(pc));
        for (const unsigned m : moved) {
            if (host == m) {
                return again != host && pc_double(page, static_cast<std::uint16_t>(again)) == pc;
            }
        }
        return again == host;
    });
}

constexpr const CodePage& IBM930 = CODE_PAGES[0];
constexpr const CodePage& IBM939 = CODE_PAGES[1];
constexpr const CodePage& IBM1390 = CODE_PAGES[2];
constexpr const CodePage& IBM1399 = CODE_PAGES[3];

constexpr std::array<unsigned, 0> NONE_MOVED{};
// The first codes of ― ～ ∥ －: these pages send the characters to newer codes.
constexpr std::array<unsigned, 4> NEWER_CODES_MOVED{0x4260, 0x43A1, 0x444A, 0x447C};

static_assert(IBM930.name == "IBM930" && IBM939.name == "IBM939" && IBM1390.name == "IBM1390" &&
              IBM1399.name == "IBM1399");
static_assert([] {
    for (const std::uint16_t code : CODE_ROWS[0]) {
        if (code != NO_CODE) {
            return false;
        }
    }
    return true;
}(), "row 0 holds no code");
static_assert(to_host_holds(IBM930));
static_assert(to_host_holds(IBM939));
static_assert(to_host_holds(IBM1390));
static_assert(to_host_holds(IBM1399));
static_assert(to_pc_holds(IBM930));
static_assert(to_pc_holds(IBM939));
static_assert(to_pc_holds(IBM1390));
static_assert(to_pc_holds(IBM1399));
static_assert(host_codes_come_back(IBM930, NONE_MOVED));
static_assert(host_codes_come_back(IBM939, NONE_MOVED));
static_assert(host_codes_come_back(IBM1390, NEWER_CODES_MOVED));
static_assert(host_codes_come_back(IBM1399, NEWER_CODES_MOVED));

// A pair's bytes are 0x40 and up: no code of a page has a byte below, so a
// shift code, a line end or a control byte is never part of one. (Row 0
// holds no code.)
constexpr bool pairs_above_controls(const CodePage& page) {
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        if (lead < 0x40 && page.pc_rows[lead] != 0) {
            return false;
        }
        for (unsigned second = 0; lead >= 0x40 && second < 0x40; ++second) {
            if (CODE_ROWS[page.pc_rows[lead]][second] != NO_CODE) {
                return false;
            }
        }
    }
    return true;
}
static_assert(pairs_above_controls(IBM930));
static_assert(pairs_above_controls(IBM939));
static_assert(pairs_above_controls(IBM1390));
static_assert(pairs_above_controls(IBM1399));

// The bytes that the caller treats itself, as every page converts them.
constexpr bool control_bytes_hold(const CodePage& page) {
    return host_single(page, 0x0D) == 0x0D && host_single(page, 0x0A) == 0x25 && pc_single(page, 0x0D) == 0x0D &&
           pc_single(page, 0x25) == 0x0A && pc_single(page, 0x15) == NO_CODE &&
           // Ctrl-Z is SUB, the host's 0x3F, and so are SO and SI
           host_single(page, 0x1A) == 0x3F && host_single(page, SO) == 0x3F && host_single(page, SI) == 0x3F &&
           pc_single(page, 0x3F) == 0x1A &&
           // spaces
           host_single(page, 0x20) == 0x40 && pc_single(page, 0x40) == 0x20 && host_double(page, 0x8140) == 0x4040 &&
           pc_double(page, 0x4040) == 0x8140 &&
           // the substitution characters: the host's SUB, and a double-byte code with no character
           host_single_substitute(page) == 0x3F && host_double_substitute(page) == 0xFEFE &&
           pc_double(page, 0xFEFE) == NO_CODE;
}
static_assert(control_bytes_hold(IBM930) && control_bytes_hold(IBM939) && control_bytes_hold(IBM1390) &&
              control_bytes_hold(IBM1399));

// What tells the pages apart: katakana or small letters in the single bytes,
// and the double-byte codes that the newer pages add.
static_assert(host_single(IBM930, 0xB1) == 0x81 && host_single(IBM1390, 0xB1) == 0x81);
static_assert(host_single(IBM939, 0xB1) == 0x59 && host_single(IBM1399, 0xB1) == 0x59);
static_assert(host_single(IBM930, 'a') == 0x62 && host_single(IBM939, 'a') == 0x81);
static_assert(host_double(IBM930, 0x8740) == NO_CODE && host_double(IBM939, 0x8740) == NO_CODE &&
              host_double(IBM1390, 0x8740) != NO_CODE && host_double(IBM1399, 0x8740) != NO_CODE);
static_assert(host_double(IBM930, 0xFA55) == NO_CODE && host_double(IBM939, 0xFA55) != NO_CODE &&
              pc_double(IBM939, host_double(IBM939, 0xFA55)) == NO_CODE);

static_assert(cp932_unicode(0x41) == U'A' && cp932_unicode(0xB1) == U'ｱ' && cp932_unicode(0x80) == 0 &&
              cp932_unicode(0xA0) == 0 && cp932_unicode(0x8140) == U'　' && cp932_unicode(0x8740) == U'①' &&
              cp932_unicode(0x817F) == 0 && cp932_unicode(0x4142) == 0);

constexpr unsigned char upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

const CodePage* find_code_page(std::string_view name) {
    for (const CodePage& page : CODE_PAGES) {
        bool same = name.size() == page.name.size();
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            same = upper(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(page.name[i]);
        }
        if (same) {
            return &page;
        }
    }
    return nullptr;
}
