// A user's replacements (--map=FILE): for a CP932 character, the host codes
// that take its place. The file is CP932 text, a replacement a line:
//
//     # a comment
//     ①      "(1)"          # PC text, converted as the text is
//     0x8754  0xF1C1        # the character by its code; host codes
//
// FROM is one character as itself or its code (0xHH, 0xHHHH); TO is PC text
// in double quotes (\" and \\ escaped) or one or more host codes, 0xHH for a
// single byte and 0xHHHH for a double-byte code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_page.h"
#include "platform.h"

// The most host codes one replacement gives.
constexpr std::size_t MOST_ITEMS = 32;

struct CodeMap {
    // By CP932 code (single bytes below 0x100): 0 for none, else 1 + the
    // index in `items` of the replacement's first host code.
    std::uint32_t* first;    // 65536
    std::uint8_t* count;     // 65536
    // Host codes: below 0x100 a single byte, else a double-byte code.
    std::uint16_t* items;
    std::size_t item_count;
    std::size_t capacity;
};

inline bool is_mapped(const CodeMap* map, std::uint16_t code) {
    return map != nullptr && map->first[code] != 0;
}

// Reads the map `name` for `page`. On a problem, returns false with the
// message's text ("map.txt:3: ..." or "map.txt: cannot open: ...") in `error`.
bool load_map(const Platform& platform, const char* name, const CodePage& page, CodeMap& map, char* error,
              std::size_t error_size);
