// Little-endian 64-bit POWER from POWER8 on (VSX, ISA 2.07), 16 bytes a
// register, in the compiler's generic vectors and, for gathering a mask's
// bits and saturating adds, its AltiVec built-ins. Byte i of a register is
// the byte at address i, as on the other targets.
#pragma once

#include <altivec.h>
#include <cstdint>

#include "vector.h"

// altivec.h defines these as macros, which would rewrite C++'s own words.
#undef vector
#undef pixel
#undef bool

namespace {

struct Power8Vector {
    using reg = __vector unsigned char;
    using Signed = __vector signed char;
    using Doublewords = __vector unsigned long long;
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    using Vector16 = Power8Vector;

    static reg load(const unsigned char* p) { return vec_xl(0, p); }
    static void store(unsigned char* p, reg v) { vec_xst(v, 0, p); }
    static reg splat(unsigned char b) { return vec_splats(b); }
    static reg cmpeq(reg a, reg b) { return reinterpret_cast<reg>(a == b); }
    static reg cmple(reg a, reg b) { return reinterpret_cast<reg>(a <= b); }
    // The distance from `low`, wrapping below it, within the range's width.
    static reg in_range(reg v, unsigned char low, unsigned char high) {
        return cmple(sub(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
    }
    static reg and_(reg a, reg b) { return a & b; }
    static reg or_(reg a, reg b) { return a | b; }
    static reg xor_(reg a, reg b) { return a ^ b; }
    static reg andnot(reg a, reg b) { return vec_andc(a, b); }
    static reg add(reg a, reg b) { return a + b; }
    static reg sub(reg a, reg b) { return a - b; }
    static reg adds(reg a, reg b) { return vec_adds(a, b); }
    // The bit permute takes bit 8k of the register (numbered from the most
    // significant, where byte 15 stands) for index k's byte; the indices
    // from 120 down to 0 give byte i's high bit at bit i of the 16 it
    // gathers, in the doubleword that holds bytes 8 to 15.
    static std::uint64_t high_bits_of(reg v) {
        const reg at = {120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0};
        return reinterpret_cast<Doublewords>(vec_vbpermq(v, at))[1];
    }
    static std::uint64_t high_bits(const reg (&w)[4]) {
        return high_bits_of(w[0]) | high_bits_of(w[1]) << 16 | high_bits_of(w[2]) << 32 | high_bits_of(w[3]) << 48;
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[4], std::uint64_t, unsigned char b) {
        return equal_bits<Power8Vector>(w, b);
    }
    static reg table16(const std::uint8_t* t) { return load(t); }
    // The permute takes an index modulo 32 over two registers: the table
    // twice, and 0 where the index has its high bit set.
    static reg shuffle(reg table, reg index) {
        return vec_andc(vec_perm(table, table, index), reinterpret_cast<reg>(reinterpret_cast<Signed>(index) >> 7));
    }
    // Register q takes bytes 2q and 2q + 1 of the bits, each into 8 lanes,
    // and each lane tests its own bit of them.
    static void byte_masks(std::uint64_t bits, reg (&w)[4]) {
        const reg x = reinterpret_cast<reg>(Doublewords{bits, bits});
        const reg bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        for (unsigned q = 0; q < 4; ++q) {
            const reg spread = splat(static_cast<unsigned char>(2 * q)) + reg{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
            w[q] = reinterpret_cast<reg>((vec_perm(x, x, spread) & bit) != 0);
        }
    }
};

static_assert(VectorTarget<Power8Vector>);

}  // namespace
