// The vector facility of s390x from z14 on: z13's, with the bits of a
// register's bytes gathered by the vector bit permute in one instruction.
#pragma once

#include <cstdint>

#include "vector.h"
#include "vector_z13.h"

namespace {

struct Z14Vector : Z13Vector {
    using Vector16 = Z14Vector;

    // Bit 0 (the high bit) of each byte, byte 15's at bit 127 - 0 of the
    // result: the 16 bits stand at addresses 6 and 7.
    static reg permuted_high_bits(reg v) {
        const reg at = {120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0};
        return reinterpret_cast<reg>(__builtin_s390_vbperm(v, at));
    }
    static std::uint64_t high_bits(const reg (&w)[4]) {
        return four_in_one(permuted_high_bits(w[0]), permuted_high_bits(w[1]), permuted_high_bits(w[2]), permuted_high_bits(w[3]),
                           reg{22, 23, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[4], std::uint64_t, unsigned char b) {
        return equal_bits<Z14Vector>(w, b);
    }
};

static_assert(VectorTarget<Z14Vector>);

}  // namespace
