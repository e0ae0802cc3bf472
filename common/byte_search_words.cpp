// The byte searches in 64-bit words, for the processors without vectors
// that every processor of their architecture has, and for a build held to
// the portable path.
#include "byte_search.h"

std::size_t find_control_byte_in_words(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte_by<void, false>(p, n, nullptr);
}

std::size_t copy_to_control_byte_in_words(const unsigned char* p, std::size_t n, unsigned char* out) {
    return scan_to_control_byte_by<void, true>(p, n, out);
}

std::size_t find_first_of3_in_words(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                    unsigned char c) {
    return find_first_of3_by<void>(p, n, a, b, c);
}
