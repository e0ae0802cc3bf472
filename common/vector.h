// The one interface of the kernels' vector types, and what the kernels
// build on it. Each target defines its type in a header of its own
// (vector_<target>.h, the only headers that include intrinsics), a struct
// of static functions over the target's register type `reg`:
//
//   load(p), store(p, v)        LANES bytes from and to memory, unaligned
//   splat(b)                    b in every byte
//   cmpeq(a, b), cmple(a, b)    a byte mask where a == b, where a <= b (unsigned)
//   in_range(v, low, high)      a byte mask where low <= v <= high (unsigned)
//   and_, or_, xor_, andnot     bitwise; andnot(a, b) is a & ~b
//   add, sub, adds              byte-wise, adds saturating (unsigned)
//   high_bits(v[64 / LANES])    the high bit of every byte of 64 bytes, byte i at bit i
//   equal_below(p, v[64 / LANES], below, b)
//                               the bits of the bytes of 64 bytes equal to b,
//                               a value below 0x20, where `below` is the bits
//                               of the bytes below 0x20 that may be one (all
//                               of them, or those left when some are known to
//                               be other values) and p the bytes in memory
//                               that v holds: a type may compare only the
//                               registers that hold one of them, loaded anew
//
// and, where HAS_SHUFFLE:
//
//   table16(t)                  a 16-entry table (in every 16-byte lane)
//   shuffle(table, index)       entry index % 16 for each byte, 0 where
//                               index has its high bit set
//   byte_masks(bits, window)    the byte masks of 64 bytes from their bits,
//                               bit i to byte i, each byte 0xFF or 0 whole:
//                               the inverse of high_bits()
//   Vector16                    the target's type of 16-byte registers with
//                               the same operations (the type itself where
//                               LANES is 16)
//
// A byte mask, what the compares give, has a byte's high bit set where the
// compare holds and clear where not; its other bits are the target's own. A
// kernel combines masks only bitwise and reads them only through high_bits().
// The concepts below hold every target to the interface: a missing or
// misspelt operation is a compile error that names it, not a fallback; and
// tests/vector_model.h holds every target's operations to a byte model.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

template <typename V>
concept ByteVector = requires(const unsigned char* p, unsigned char* out, typename V::reg a, unsigned char b,
                              const typename V::reg (&window)[64 / V::LANES]) {
    requires V::LANES == 8 || V::LANES == 16 || V::LANES == 32 || V::LANES == 64;
    { V::HAS_SHUFFLE } -> std::convertible_to<bool>;
    { V::load(p) } -> std::same_as<typename V::reg>;
    V::store(out, a);
    { V::splat(b) } -> std::same_as<typename V::reg>;
    { V::cmpeq(a, a) } -> std::same_as<typename V::reg>;
    { V::cmple(a, a) } -> std::same_as<typename V::reg>;
    { V::in_range(a, b, b) } -> std::same_as<typename V::reg>;
    { V::and_(a, a) } -> std::same_as<typename V::reg>;
    { V::or_(a, a) } -> std::same_as<typename V::reg>;
    { V::xor_(a, a) } -> std::same_as<typename V::reg>;
    { V::andnot(a, a) } -> std::same_as<typename V::reg>;
    { V::add(a, a) } -> std::same_as<typename V::reg>;
    { V::sub(a, a) } -> std::same_as<typename V::reg>;
    { V::adds(a, a) } -> std::same_as<typename V::reg>;
    { V::high_bits(window) } -> std::same_as<std::uint64_t>;
    { V::equal_below(p, window, std::uint64_t{}, b) } -> std::same_as<std::uint64_t>;
};

// The shuffle's operations, and a type of 16-byte registers that has them.
template <typename V>
concept ShuffleVector = ByteVector<V> && V::HAS_SHUFFLE &&
                        requires(const std::uint8_t* t, typename V::reg a, std::uint64_t m,
                                 typename V::reg (&window)[64 / V::LANES]) {
                            { V::table16(t) } -> std::same_as<typename V::reg>;
                            { V::shuffle(a, a) } -> std::same_as<typename V::reg>;
                            V::byte_masks(m, window);
                            typename V::Vector16;
                        } && ByteVector<typename V::Vector16> && V::Vector16::LANES == 16 && V::Vector16::HAS_SHUFFLE;

// A target's type: one that has the interface, and the shuffle where it
// says so. g++ explains a failed disjunction only at a depth of diagnostics
// that CMakeLists.txt sets (-fconcepts-diagnostics-depth=3), which names
// the operation that is missing or misspelt.
template <typename V>
concept VectorTarget = ByteVector<V> && (!V::HAS_SHUFFLE || ShuffleVector<V>);

// 64 bytes as the target's registers: the unit every kernel works in.
constexpr unsigned WINDOW = 64;

template <ByteVector V>
struct Window {
    static constexpr unsigned COUNT = WINDOW / V::LANES;
    typename V::reg v[COUNT];
};

template <ByteVector V>
inline Window<V> load_window(const unsigned char* p) {
    Window<V> w;
    for (unsigned q = 0; q < Window<V>::COUNT; ++q) {
        w.v[q] = V::load(p + q * V::LANES);
    }
    return w;
}

template <ByteVector V>
inline void store_window(unsigned char* p, const Window<V>& w) {
    for (unsigned q = 0; q < Window<V>::COUNT; ++q) {
        V::store(p + q * V::LANES, w.v[q]);
    }
}

// The bits of the bytes of `w` for which `test(v)` gives a byte mask.
template <ByteVector V, typename Test>
inline std::uint64_t bits_where(const Window<V>& w, Test&& test) {
    Window<V> m;
    for (unsigned q = 0; q < Window<V>::COUNT; ++q) {
        m.v[q] = test(w.v[q]);
    }
    return V::high_bits(m.v);
}

// equal_below() by the compare of every register and one gather: the way
// of a type whose gather costs less than telling which registers to
// compare.
template <typename V>
inline std::uint64_t equal_bits(const typename V::reg (&w)[64 / V::LANES], unsigned char b) {
    typename V::reg m[64 / V::LANES];
    for (unsigned q = 0; q < 64 / V::LANES; ++q) {
        m[q] = V::cmpeq(w[q], V::splat(b));
    }
    return V::high_bits(m);
}
