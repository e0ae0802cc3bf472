// The host code pages: CP932 codes to each page's codes and back, as direct
// tables (host/code_tables.inc, made by host/make_tables.py from the system's
// iconv), and CP932's characters in Unicode for messages and maps.
//
// A double-byte code is written lead << 8 | second. On the host it is the
// pair between SO and SI: the tables hold no SO or SI, and CR, LF, Ctrl-Z, SO
// and SI are the caller's to treat before it looks anything up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// No code: the page (or CP932) has none for this one.
inline constexpr std::uint16_t NO_CODE = 0xFFFF;

// CP932's substitution characters, as IBM defines CP932: a single byte
// (DEL) and a double-byte code that CP932 leaves unassigned.
inline constexpr unsigned char PC_SINGLE_SUBSTITUTE = 0x7F;
inline constexpr std::uint16_t PC_DOUBLE_SUBSTITUTE = 0xFCFC;

// 256 codes, one for each second byte of a lead byte.
using CodeRow = std::array<std::uint16_t, 256>;
using UnicodeRow = std::array<char32_t, 256>;

// A page's tables. A double-byte code's lead byte picks a row of CODE_ROWS
// (row 0 holds no code) and its second byte the code in that row; rows are
// shared between pages and directions where they are equal.
struct CodePage {
    std::string_view name;
    std::array<std::uint16_t, 256> host_single;  // by CP932 byte: host byte, or NO_CODE
    std::array<std::uint16_t, 256> pc_single;    // by host byte: CP932 code, or NO_CODE
    std::array<std::uint16_t, 256> host_rows;    // by CP932 lead byte: the row of host codes
    std::array<std::uint16_t, 256> pc_rows;      // by host lead byte: the row of CP932 codes
    unsigned char single_substitute;
    std::uint16_t double_substitute;
};

#include "code_tables.inc"

// The page named (IBM930, IBM939, IBM1390, IBM1399; any case), or null.
const CodePage* find_code_page(std::string_view name);

constexpr std::string_view code_page_name(const CodePage& page) { return page.name; }

// CP932 single byte to host single byte, or NO_CODE.
constexpr std::uint16_t host_single(const CodePage& page, unsigned char pc) { return page.host_single[pc]; }

// CP932 double-byte code to host double-byte code, or NO_CODE.
constexpr std::uint16_t host_double(const CodePage& page, std::uint16_t pc) {
    return CODE_ROWS[page.host_rows[pc >> 8u]][pc & 0xFFu];
}

// Host single byte to CP932 code, or NO_CODE. Three host bytes of each page
// (¢ £ ¬) come back as CP932 double-byte codes (0x8191 0x8192 0x81CA): a
// result of 0x100 or more is a double-byte code.
constexpr std::uint16_t pc_single(const CodePage& page, unsigned char host) { return page.pc_single[host]; }

// Host double-byte code to CP932 code (below 0x100: a single byte), or NO_CODE.
constexpr std::uint16_t pc_double(const CodePage& page, std::uint16_t host) {
    return CODE_ROWS[page.pc_rows[host >> 8u]][host & 0xFFu];
}

// The page's substitution characters.
constexpr unsigned char host_single_substitute(const CodePage& page) { return page.single_substitute; }
constexpr std::uint16_t host_double_substitute(const CodePage& page) { return page.double_substitute; }

// CP932 code to Unicode (single bytes as code < 0x100), or 0 where CP932 has
// none (and for NUL).
constexpr char32_t cp932_unicode(std::uint16_t code) {
    if (code < 0x100) {
        return CP932_SINGLE_UNICODE[code];
    }
    return CP932_UNICODE_ROWS[CP932_UNICODE_ROW[code >> 8u]][code & 0xFFu];
}
