// The vector facility of s390x from z13 on, 16 bytes a vector.
#pragma once

#include <cstdint>
#include <cstring>

#include "vector_ops.h"

#if !(defined(__s390x__) && defined(__VX__))
#error "vector_z13.h is compiled for z13 and later (-march=z13)"
#endif

namespace {

// The operations in the compiler's generic vectors, which it makes into the
// z13 vector instructions, and a few of those instructions named (the
// carry-less multiply that gathers a mask, the test under mask, the search
// for equal bytes). Byte i of a vector is the byte at address i, as on the
// other targets.
struct Z13Ops : BitOps {
    using V = unsigned char __attribute__((vector_size(16)));
    using SignedV = signed char __attribute__((vector_size(16)));
    using Words = unsigned int __attribute__((vector_size(16)));
    using Doublewords = unsigned long long __attribute__((vector_size(16)));
    static constexpr unsigned LANES = 16;
    static constexpr unsigned REGISTERS = 32;  // vector registers
    static constexpr bool HAS_SHUFFLE = true;
    static constexpr bool HAS_WIDE_LOOKUP = true;  // lookup32 and lookup64 below
    // No barrier for the loops' constants: one gained under 4 % (wimbrel
    // 5.33 -> 5.16, burnetto 5.38 -> 5.27 instructions per byte under
    // qemu-s390x).
    static V held(V v) { return v; }
    static V load(const unsigned char* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(unsigned char* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
    static V set1(unsigned char c) { return V{} + c; }
    static V zero() { return V{}; }
    static V equal(V a, V b) { return reinterpret_cast<V>(a == b); }
    static V greater(V a, V b) { return reinterpret_cast<V>(reinterpret_cast<SignedV>(a) > reinterpret_cast<SignedV>(b)); }
    static V min_unsigned(V a, V b) { return a < b ? a : b; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V both(V a, V b) { return a & b; }
    static V either(V a, V b) { return a | b; }
    static V exclusive(V a, V b) { return a ^ b; }
    static V add_saturated(V a, V b) {
        const V sum = a + b;
        return sum | reinterpret_cast<V>(sum < a);
    }
    static V but_not(V m, V b) { return b & ~m; }
    // Vector test under mask: condition code 0 where none of the bits the
    // mask selects is set, 3 where all are.
    static bool any(V v) { return __builtin_s390_vtm(v, v) != 0; }
    // The bytes of `v` within any of the ranges of `bounds`, byte 2j the
    // lowest and byte 2j + 1 the highest of range j (unsigned; a pair of
    // 0xFF and 0 holds none): the vector string range compare, each byte
    // held against the lowest by "equal or high" and against the highest
    // by "equal or low" (`tests`, as range_tests gives them, made once by a
    // kernel), with a byte mask for its result.
    static V range_tests() {
        return V{0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0, 0xA0, 0xC0};
    }
    static V within(V v, V bounds, V tests) { return reinterpret_cast<V>(__builtin_s390_vstrcb(v, bounds, tests, 4)); }
    // Whether any byte of `v` is `least` (a power of two) or greater: a test
    // under the mask of the bits from `least` up.
    static bool any_at_least(V v, unsigned char least) {
        return __builtin_s390_vtm(v, set1(static_cast<unsigned char>(-least))) != 0;
    }
    // The place of the first set byte, by the instruction that finds the
    // first equal bytes of two vectors.
    static unsigned first_set(V m) { return __builtin_s390_vfeeb(m, set1(0xFF))[7]; }
    // Not greater, as the compare the instruction set has and a complement
    // that g++ can then fold into the operations on the result (burnetto's
    // LF text, instructions per byte: z14 3.45 -> 3.38, z13 3.78 -> 3.73).
    static V at_most(V a, V b) { return ~reinterpret_cast<V>(a > b); }
    // The bits of a vector's byte masks gathered by the carry-less multiply
    // (the Galois field multiply sum of words), `gathered` those of its
    // bytes' high bits, each made its whole byte first: byte k of a word
    // (from its most significant) cut to bit k, so that byte k's bit stands
    // at 24 - 7k of its word. The multiplier 0x01010101 of the first word of
    // each doubleword moves it to 24 + k, and 0x10101010 of the second to
    // 28 + k; every other product of a bit lands at bit k (first word) or
    // 4 + k (second) of another byte, so that the two words' sum, their
    // exclusive or, holds the doubleword's 8 bits in bits 24 to 31, byte i at
    // bit 24 + i, at address 4 of the doubleword.
    static V gathered_masks(V masks) {
        const V cut = {1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8};
        const Words by = {0x01010101, 0x10101010, 0x01010101, 0x10101010};
        return reinterpret_cast<V>(__builtin_s390_vgfmf(reinterpret_cast<Words>(masks & cut), by));
    }
    static V gathered(V v) { return gathered_masks(reinterpret_cast<V>(reinterpret_cast<SignedV>(v) >> 7)); }
    // The 16 bits of each of four vectors' gathered bits, whose two bytes
    // `two` takes from a pair of them (the second's first, the more
    // significant byte of each first), put behind each other in one
    // doubleword, the fourth vector's at address 0, the most significant.
    static std::uint64_t four_in_one(V a, V b, V c, V d, V two) {
        const V first = __builtin_shuffle(a, b, two);
        const V second = __builtin_shuffle(c, d, two);
        const V all = __builtin_shuffle(second, first, V{0, 1, 2, 3, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0});
        return reinterpret_cast<Doublewords>(all)[0];
    }
    // mask of a whole window of four vectors at once: the bytes of bits at
    // addresses 12 and 4 of each.
    static std::uint64_t mask_of_four(V a, V b, V c, V d) {
        return four_in_one(gathered(a), gathered(b), gathered(c), gathered(d),
                           V{28, 20, 12, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // The same of four byte masks, each byte all ones or none, which need
    // no shift: g++ drops it for the masks of its own compares, not for
    // those of an instruction it does not know (the range compare's), so
    // that the masks of the lead-range test took four more instructions a
    // window (z13, instructions per byte: wimbrel 3.58 -> 3.52, tavagar
    // 2.74 -> 2.67, burnetto 3.04 -> 2.97).
    static std::uint64_t mask_of_four_masks(V a, V b, V c, V d) {
        return four_in_one(gathered_masks(a), gathered_masks(b), gathered_masks(c), gathered_masks(d),
                           V{28, 20, 12, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // s390x counts a mask's leading zeros, not its trailing ones: where the
    // order does not matter, the highest bit, by its leading zeros alone,
    // without taking the lowest bit apart first. In instructions per byte:
    // the CR of a window's one bare line feed, LF text, wimbrel, tavagar and
    // burnetto, z14 3.56 -> 3.51, 2.85 -> 2.79, 3.27 -> 3.21, z13 3.90 ->
    // 3.86, 3.14 -> 3.09, 3.46 -> 3.42; the converters' single bytes, CR LF
    // text, wimbrel and tavagar, z14 3.08 -> 3.04, 2.36 -> 2.32, z13 3.42 ->
    // 3.38, 2.66 -> 2.62.
    static std::uint64_t some_bit(std::uint64_t mask) { return 63 - static_cast<std::uint64_t>(__builtin_clzll(mask)); }
    static std::uint64_t some_bit_or(std::uint64_t mask, std::uint64_t none) { return mask != 0 ? some_bit(mask) : none; }
    static std::uint64_t without_some(std::uint64_t mask, std::uint64_t some) { return mask & ~(std::uint64_t{1} << some); }
    // The lowest bit taken away by its index: g++ finds the turns of a loop
    // that takes it as `mask & (mask - 1)` to be the mask's set bits, and
    // counts them again behind the loop, by the scalar count of each byte's
    // and their sum (the CRs put in front of LF text's line feeds, in
    // instructions per byte: z13 burnetto 4.09 -> 3.84, tavagar 3.41 -> 3.26;
    // z14 burnetto 4.04 -> 3.51, tavagar 3.17 -> 3.01).
    static std::uint64_t without_lowest(std::uint64_t mask, std::uint64_t lowest) {
        return mask & ~(std::uint64_t{1} << lowest);
    }
    static V table16(const std::uint8_t* t) { return load(t); }
    // The table twice over takes each index modulo 16; an index with its
    // high bit set then gives 0. (Cutting the index to 5 bits took four
    // more instructions and two constants: wimbrel 5.75 -> 5.33, burnetto
    // 6.08 -> 5.38 instructions per byte under qemu-s390x.)
    static V shuffle(V table, V index) {
        return __builtin_shuffle(table, table, index) & ~reinterpret_cast<V>(reinterpret_cast<SignedV>(index) >> 7);
    }
    // Entry `index` of the 32 bytes of `low` and `high`, 0 for an index of
    // 32 and up: the permute takes an index modulo 32.
    static V lookup32(V low, V high, V index) {
        return __builtin_shuffle(low, high, index) & reinterpret_cast<V>(index < V{} + 32);
    }
    // Entry `index` of the 64 bytes at `table`, 0 for an index of 64 and up:
    // a permute of each half, the one of bit 5 selected.
    static V lookup64(const std::uint8_t* table, V index) {
        const V first = __builtin_shuffle(load(table), load(table + 16), index);
        const V second = __builtin_shuffle(load(table + 32), load(table + 48), index);
        const V in_second = reinterpret_cast<V>((index & 32) != 0);
        return ((second & in_second) | (first & ~in_second)) & reinterpret_cast<V>(index < V{} + 64);
    }
    // All ones in each byte of vector q of a window whose bit is set in
    // `bits`: the two bytes of `bits` for vector q spread over its halves
    // (the doubleword holds byte 7 - k of the mask at address k).
    struct BitsConstants {
        V bit;
    };
    static BitsConstants bits_constants() {
        const V bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        return {held(bit)};
    }
    static V bytes_of_bits(std::uint64_t bits, unsigned q, const BitsConstants& c) {
        const V spread = V{} + static_cast<unsigned char>(7 - 2 * q) - (V{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1});
        const V x = __builtin_shuffle(reinterpret_cast<V>(Doublewords{bits, bits}), spread);
        return reinterpret_cast<V>((x & c.bit) != 0);
    }
};

}  // namespace
