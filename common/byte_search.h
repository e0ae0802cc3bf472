// Searches of a buffer for bytes, on the run's target (targets.h): the
// line model's search for the end of a line's text and pipwick's
// pass-through through its bytes below 0x20.
#pragma once

#include <cstddef>

#include "targets.h"

// One target's searches. Each gives the first position of p[0, n) that
// holds the bytes it looks for, n where there is none.
struct ByteSearch {
    // A byte below 0x20; `copy_to_control_byte` copies the bytes in front
    // of it to `out` on the way (and out[j, n) may hold those of p[j, n)
    // too, j the position returned): out has room for n bytes.
    std::size_t (*find_control_byte)(const unsigned char* p, std::size_t n);
    std::size_t (*copy_to_control_byte)(const unsigned char* p, std::size_t n, unsigned char* out);
    // a, b or c.
    std::size_t (*find_first_of3)(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c);
};

// The searches of `target`, and those of the run's target.
const ByteSearch& byte_search(std::size_t target);
const ByteSearch& byte_search();

inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c) {
    return byte_search().find_first_of3(p, n, a, b, c);
}
