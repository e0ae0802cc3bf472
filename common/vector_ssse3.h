// SSSE3: SSE2 and the byte shuffle, 16 bytes a register.
#pragma once

#include <cstdint>
#include <immintrin.h>

#include "vector.h"
#include "vector_sse2.h"

namespace {

struct Ssse3Vector : Sse2Vector {
    static constexpr bool HAS_SHUFFLE = true;
    using Lane16 = Ssse3Vector;

    static reg table16(const std::uint8_t* t) { return _mm_loadu_si128(reinterpret_cast<const reg*>(t)); }
    static reg shuffle(reg table, reg index) { return _mm_shuffle_epi8(table, index); }
};

static_assert(VectorTarget<Ssse3Vector>);

}  // namespace
