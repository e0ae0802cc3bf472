// The vector facility of s390x with its first enhancements, z14 and later:
// the z13 operations, with the high bits of a vector's bytes gathered by one
// instruction, the vector bit permute, and the bits of a doubleword counted
// by another.
#pragma once

#include <cstdint>

#include "vector_ops.h"
#include "vector_z13.h"

#if !(defined(__s390x__) && defined(__VX__) && __ARCH__ >= 12)
#error "vector_z14.h is compiled for z14 and later (-march=z14)"
#endif

namespace {

struct Z14Ops : Z13Ops {
    // The signed compare as the instruction itself: written as a compare of
    // the generic vectors, g++ made `b > a` (the test of a byte below 0x20)
    // into a compare and a complement (z14 tavagar 2.79 -> 2.68, wimbrel
    // 3.60 -> 3.57 instructions per byte). On z13 the generic form is the
    // better: g++ knows its result is a byte mask, and drops the shift that
    // z13's mask puts in front of the sums.
    static V greater(V a, V b) {
        return reinterpret_cast<V>(__builtin_s390_vchb(reinterpret_cast<SignedV>(a), reinterpret_cast<SignedV>(b)));
    }
    // The set bits of a mask by the vector count of a doubleword's bits,
    // where z13's count is of each byte's, summed by shifts and adds (three
    // instructions for eight: wimbrel 3.56 -> 3.52, burnetto's LF text 4.07
    // -> 4.04 instructions per byte).
    static unsigned bit_count(std::uint64_t mask) {
        return static_cast<unsigned>(__builtin_s390_vpopctg(Doublewords{mask, mask})[0]);
    }
    // The bit permute takes the bits of `v` that the bytes of its index
    // name (bit 0 the high bit of byte 0), the bit of index byte i at bit
    // 15 - i of doubleword 0: index byte i names byte 15 - i's high bit.
    static V high_bits_of(V v) {
        const V bits = {120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0};
        return reinterpret_cast<V>(__builtin_s390_vbperm(v, bits));
    }
    // mask of a whole window of four vectors at once: the 16 bits of each at
    // addresses 6 and 7 of doubleword 0.
    static std::uint64_t mask_of_four(V a, V b, V c, V d) {
        return four_in_one(high_bits_of(a), high_bits_of(b), high_bits_of(c), high_bits_of(d),
                           V{22, 23, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // The bit permute takes byte masks as any bytes.
    static std::uint64_t mask_of_four_masks(V a, V b, V c, V d) { return mask_of_four(a, b, c, d); }
};

}  // namespace
