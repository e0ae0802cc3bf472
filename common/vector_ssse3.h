// SSSE3: SSE2 and the byte shuffle, 16 bytes a register.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector.h"
#include "vector_sse2.h"

namespace {

struct Ssse3Vector : Sse2Vector {
    static constexpr bool HAS_SHUFFLE = true;
    using Vector16 = Ssse3Vector;

    static reg table16(const std::uint8_t* t) { return _mm_loadu_si128(reinterpret_cast<const reg*>(t)); }
    static reg shuffle(reg table, reg index) { return _mm_shuffle_epi8(table, index); }
    // Register q takes bytes 2q and 2q + 1 of the bits, each into 8 lanes,
    // and each lane its own bit of them.
    static void byte_masks(std::uint64_t bits, reg (&w)[4]) {
        alignas(16) static constexpr std::uint8_t spread[4][16] = {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
                                                                    {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
                                                                    {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
                                                                    {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7}};
        const reg x = _mm_set1_epi64x(static_cast<long long>(bits));
        const reg bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
        for (unsigned q = 0; q < 4; ++q) {
            w[q] = cmpeq(and_(shuffle(x, load(spread[q])), bit), bit);
        }
    }
};

static_assert(VectorTarget<Ssse3Vector>);

}  // namespace
