// The markers put in front of groups of 8 bytes through SSSE3's byte
// shuffle, for the SSSE3 and AVX2 files. Each of them compiles it for its
// own target: it is internal to each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "insert_patterns.h"

namespace {

// The insertion of markers of bytes in memory (`bytes`, see mark_windows.h),
// 8 bytes at a time.
struct ShuffleBytes {
    static std::size_t bytes(unsigned char* out, const unsigned char* window, unsigned width, std::uint64_t boundaries,
                             unsigned char marker);
};

std::size_t ShuffleBytes::bytes(unsigned char* out, const unsigned char* window, unsigned width,
                                std::uint64_t boundaries, unsigned char marker) {
    const __m128i markers = _mm_set1_epi8(static_cast<char>(marker));
    unsigned char* dst = out;
    for (unsigned g = 0; g < width; g += 8, boundaries >>= 8) {
        const InsertPattern& p = INSERT_PATTERNS[boundaries & 0xFF];
        const __m128i bytes =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + g)), markers);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(p.source))));
        dst += p.length;
    }
    // A last group shorter than 8 bytes has no markers behind its end.
    return static_cast<std::size_t>(dst - out) - ((8 - width % 8) % 8);
}

}  // namespace
