// The vector facility of s390x from z13 on, 16 bytes a register, in the
// compiler's generic vectors (which it makes into the vector instructions)
// and, for gathering a mask's bits, the carry-less multiply. Byte i of a
// register is the byte at address i, as on the other targets.
#pragma once

#include <cstdint>

#include "vector.h"

namespace {

struct Z13Vector {
    using reg = unsigned char __attribute__((vector_size(16)));
    using Signed = signed char __attribute__((vector_size(16)));
    using Words = unsigned int __attribute__((vector_size(16)));
    using Doublewords = unsigned long long __attribute__((vector_size(16)));
    static constexpr unsigned LANES = 16;
    static constexpr bool HAS_SHUFFLE = true;
    using Vector16 = Z13Vector;

    static reg load(const unsigned char* p) {
        reg v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(unsigned char* p, reg v) { __builtin_memcpy(p, &v, sizeof v); }
    static reg splat(unsigned char b) { return reg{} + b; }
    static reg cmpeq(reg a, reg b) { return reinterpret_cast<reg>(a == b); }
    static reg cmple(reg a, reg b) { return reinterpret_cast<reg>(a <= b); }
    // The distance from `low`, wrapping below it, within the range's width.
    static reg in_range(reg v, unsigned char low, unsigned char high) {
        return cmple(sub(v, splat(low)), splat(static_cast<unsigned char>(high - low)));
    }
    static reg and_(reg a, reg b) { return a & b; }
    static reg or_(reg a, reg b) { return a | b; }
    static reg xor_(reg a, reg b) { return a ^ b; }
    static reg andnot(reg a, reg b) { return a & ~b; }
    static reg add(reg a, reg b) { return a + b; }
    static reg sub(reg a, reg b) { return a - b; }
    static reg adds(reg a, reg b) {
        const reg sum = a + b;
        return sum | reinterpret_cast<reg>(sum < a);
    }
    // The bits of one register's bytes, each byte made all ones or none by
    // its high bit first: byte k of a word (from its most significant) cut
    // to bit k, then the carry-less multiply (the Galois field multiply sum
    // of words) by 0x01010101 for the first word of each doubleword and
    // 0x10101010 for the second gathers the doubleword's 8 bits in bits 24
    // to 31 of its second word, byte i at bit 24 + i; every other product
    // lands in bits the gather does not take.
    static reg gathered(reg v) {
        const reg masks = reinterpret_cast<reg>(reinterpret_cast<Signed>(v) >> 7);
        const reg cut = {1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8};
        const Words by = {0x01010101, 0x10101010, 0x01010101, 0x10101010};
        return reinterpret_cast<reg>(__builtin_s390_vgfmf(reinterpret_cast<Words>(masks & cut), by));
    }
    // Four registers' gathered bits (two bytes each, at addresses 4 and 12)
    // put behind each other in one doubleword, the fourth's most significant.
    static std::uint64_t four_in_one(reg a, reg b, reg c, reg d, reg two) {
        const reg first = __builtin_shuffle(a, b, two);
        const reg second = __builtin_shuffle(c, d, two);
        const reg all = __builtin_shuffle(second, first, reg{0, 1, 2, 3, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0});
        return reinterpret_cast<Doublewords>(all)[0];
    }
    static std::uint64_t high_bits(const reg (&w)[4]) {
        return four_in_one(gathered(w[0]), gathered(w[1]), gathered(w[2]), gathered(w[3]),
                           reg{28, 20, 12, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    static std::uint64_t equal_below(const unsigned char*, const reg (&w)[4], std::uint64_t, unsigned char b) {
        return equal_bits<Z13Vector>(w, b);
    }
    static reg table16(const std::uint8_t* t) { return load(t); }
    // The permute takes an index modulo 32 over two registers: the table
    // twice, and 0 where the index has its high bit set.
    static reg shuffle(reg table, reg index) {
        return __builtin_shuffle(table, table, index) & ~reinterpret_cast<reg>(reinterpret_cast<Signed>(index) >> 7);
    }
    // Register q takes bytes 2q and 2q + 1 of the bits, each into 8 lanes,
    // and each lane tests its own bit of them; byte k of the bits stands at
    // address 7 - k of its doubleword, the most significant first.
    static void byte_masks(std::uint64_t bits, reg (&w)[4]) {
        const reg x = reinterpret_cast<reg>(Doublewords{bits, bits});
        const reg bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        for (unsigned q = 0; q < 4; ++q) {
            const reg spread = splat(static_cast<unsigned char>(7 - 2 * q)) - reg{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
            w[q] = reinterpret_cast<reg>((__builtin_shuffle(x, spread) & bit) != 0);
        }
    }
};

static_assert(VectorTarget<Z13Vector>);

}  // namespace
