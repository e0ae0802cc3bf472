// The patterns of the vector paths' insertion of markers: for each pattern
// of markers in front of a group of 8 bytes, where each output byte comes
// from in a byte shuffle or a table lookup, and how many bytes come out.
#pragma once

#include <array>
#include <bit>
#include <cstddef>

// For each pattern of markers in front of 8 bytes: where each output byte
// comes from, and how many bytes come out. The shuffle's source holds the 8
// bytes in its first 8 lanes and the marker from lane MARKER on.
struct InsertPattern {
    alignas(32) unsigned char source[16];
    std::size_t length;  // as wide as a pointer's offset, added from memory
};

template <unsigned char MARKER>
constexpr std::array<InsertPattern, 256> insert_patterns() {
    std::array<InsertPattern, 256> patterns{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        InsertPattern& p = patterns[bits];
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((bits >> i) & 1) {
                p.source[n++] = MARKER;
            }
            p.source[n++] = static_cast<unsigned char>(i);
        }
        for (; n < 16; ++n) {
            p.source[n] = 0x80;
        }
        p.length = 8 + static_cast<std::size_t>(std::popcount(bits));
    }
    return patterns;
}

// For a shuffle over the 8 bytes in the low half and the markers in the
// high half of one vector.
inline constexpr std::array<InsertPattern, 256> INSERT_PATTERNS = insert_patterns<8>();

// For a lookup over two vectors, a window's 16 bytes and 16 markers: the
// group of its first 8 bytes by the pattern (of[0]), that of its second 8
// bytes by the pattern plus 8 (of[1]; the markers' indexes, 16 and up, stay
// among the markers', and those of 0x80 past both vectors). The second half
// in a table of its own rather than added to the first: arm64 burnetto
// 2.51 -> 2.43 instructions per byte, s390x z14 3.30 -> 3.28. The patterns
// and the lengths in arrays of their own, so that a load finds an entry by
// the pattern's place alone (in one struct, g++ found the lengths from the
// patterns' address and an offset: arm64 burnetto 3.03 -> 3.23).
struct SourcesOverTwo {
    alignas(16) unsigned char of[2][256][16];
};
struct LengthsOverTwo {
    unsigned char of[256];
};
inline constexpr std::array<InsertPattern, 256> PATTERNS_OVER_TWO = insert_patterns<16>();
inline constexpr SourcesOverTwo OVER_TWO_SOURCES = [] {
    SourcesOverTwo sources{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned char from = PATTERNS_OVER_TWO[bits].source[i];
            sources.of[0][bits][i] = from;
            sources.of[1][bits][i] = static_cast<unsigned char>(from + 8);
        }
    }
    return sources;
}();
inline constexpr LengthsOverTwo OVER_TWO_LENGTHS = [] {
    LengthsOverTwo lengths{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        lengths.of[bits] = static_cast<unsigned char>(PATTERNS_OVER_TWO[bits].length);
    }
    return lengths;
}();

static_assert(sizeof(InsertPattern) == 32, "one pattern is found by a shift");
