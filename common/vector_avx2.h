// AVX2, 32 bytes a register; its byte shuffle works in each 16-byte lane.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector.h"
#include "vector_ssse3.h"

namespace {

struct Avx2Vector {
    using reg = __m256i;
    static constexpr unsigned LANES = 32;
    static constexpr bool HAS_SHUFFLE = true;
    using Vector16 = Ssse3Vector;  // compiled for AVX2 here, as the rest of the file

    static reg load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const reg*>(p)); }
    static void store(unsigned char* p, reg v) { _mm256_storeu_si256(reinterpret_cast<reg*>(p), v); }
    static reg splat(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static reg cmpeq(reg a, reg b) { return _mm256_cmpeq_epi8(a, b); }
    static reg cmple(reg a, reg b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
    // The distance from `low`, wrapping below it, within the range's width.
    static reg in_range(reg v, unsigned char low, unsigned char high) {
        return cmple(sub(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
    }
    static reg and_(reg a, reg b) { return _mm256_and_si256(a, b); }
    static reg or_(reg a, reg b) { return _mm256_or_si256(a, b); }
    static reg xor_(reg a, reg b) { return _mm256_xor_si256(a, b); }
    static reg andnot(reg a, reg b) { return _mm256_andnot_si256(b, a); }
    static reg add(reg a, reg b) { return _mm256_add_epi8(a, b); }
    static reg sub(reg a, reg b) { return _mm256_sub_epi8(a, b); }
    static reg adds(reg a, reg b) { return _mm256_adds_epu8(a, b); }
    static std::uint64_t high_bits(const reg (&w)[2]) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(w[0]))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(w[1]))} << 32;
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[2], std::uint64_t, unsigned char b) {
        return equal_bits<Avx2Vector>(w, b);
    }
    static reg table16(const std::uint8_t* t) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static reg shuffle(reg table, reg index) { return _mm256_shuffle_epi8(table, index); }
    // Register q takes bytes 4q to 4q + 3 of the bits, each into 8 lanes
    // (the shuffle works in each 16-byte lane, which holds all 8 bytes),
    // and each lane its own bit of them.
    static void byte_masks(std::uint64_t bits, reg (&w)[2]) {
        alignas(32) static constexpr std::uint8_t spread[2][32] = {
            {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
            {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
        const reg x = _mm256_set1_epi64x(static_cast<long long>(bits));
        const reg bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
        for (unsigned q = 0; q < 2; ++q) {
            w[q] = cmpeq(and_(shuffle(x, load(spread[q])), bit), bit);
        }
    }
};

static_assert(VectorTarget<Avx2Vector>);

}  // namespace
