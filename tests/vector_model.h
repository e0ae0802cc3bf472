// Every operation of a vector type held to a byte-at-a-time model: each
// compare and byte-wise operation on all 65536 pairs of byte values, the
// ranges on every byte value at the edges the kernels ask for, the gather
// of high bits and its inverse on single bits and mixed patterns, the
// compare of a value among a window's bytes below 0x20, the shuffle on
// every index in every lane, and the type's 16-byte type the
// same way. A compare's byte mask is held to its high bit (its other bits
// are the target's own); every other result to the whole byte.
//
// Built into each target's file with that target's options, so it uses no
// function that another file could share (no standard library but types).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vector.h"

// The first wrong result of an operation: its inputs, what it gave and what
// the model gives.
struct OpFault {
    const char* operation;
    unsigned a, b;  // the inputs (for high_bits and byte_masks, the bit's place; for equal_below, the byte and the value)
    unsigned got, want;
};

namespace {

struct OpFaults {
    OpFault* faults;
    std::size_t capacity;
    std::size_t count = 0;

    // Records the first fault of each operation in a row.
    void note(const char* operation, unsigned a, unsigned b, unsigned got, unsigned want) {
        if (count > 0 && faults[count - 1].operation == operation) {
            return;
        }
        if (count < capacity) {
            faults[count] = OpFault{operation, a, b, got, want};
        }
        ++count;
    }
};

unsigned saturated(unsigned sum) {
    return sum > 0xFF ? 0xFF : sum;
}

template <typename V>
void check_operations(OpFaults& out, const char* const* names) {
    using reg = typename V::reg;
    constexpr unsigned L = V::LANES;
    constexpr unsigned N = WINDOW / L;
    unsigned char x[L], y[L], r[L];
    auto bytes_of = [&](reg v) { V::store(r, v); };

    // A load stores back as it was; splat fills every byte.
    for (unsigned i = 0; i < L; ++i) {
        x[i] = static_cast<unsigned char>(0xA5 ^ (i * 37));
    }
    bytes_of(V::load(x));
    for (unsigned i = 0; i < L; ++i) {
        if (r[i] != x[i]) {
            out.note(names[0], i, 0, r[i], x[i]);
        }
    }
    for (unsigned b = 0; b < 256; ++b) {
        bytes_of(V::splat(static_cast<unsigned char>(b)));
        for (unsigned i = 0; i < L; ++i) {
            if (r[i] != b) {
                out.note(names[1], b, 0, r[i], b);
            }
        }
    }

    // Every pair of byte values, each lane its own pair.
    for (unsigned pair = 0; pair < 65536; pair += L) {
        for (unsigned i = 0; i < L; ++i) {
            x[i] = static_cast<unsigned char>((pair + i) >> 8);
            y[i] = static_cast<unsigned char>((pair + i) * 7);  // every value once per run of 256
        }
        const reg a = V::load(x), b = V::load(y);
        struct Case {
            const char* name;
            reg result;
            bool mask;
        };
        const Case cases[] = {
            {names[2], V::cmpeq(a, b), true},  {names[3], V::cmple(a, b), true}, {names[4], V::and_(a, b), false},
            {names[5], V::or_(a, b), false},   {names[6], V::xor_(a, b), false}, {names[7], V::andnot(a, b), false},
            {names[8], V::add(a, b), false},   {names[9], V::sub(a, b), false},  {names[10], V::adds(a, b), false},
        };
        for (unsigned c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
            bytes_of(cases[c].result);
            for (unsigned i = 0; i < L; ++i) {
                const unsigned p = x[i], q = y[i];
                const unsigned want[] = {p == q, p <= q, p & q, p | q, p ^ q, p & ~q & 0xFF, (p + q) & 0xFF,
                                         (p - q) & 0xFF, saturated(p + q)};
                const unsigned got = cases[c].mask ? r[i] >> 7 : r[i];
                if (got != want[c]) {
                    out.note(cases[c].name, p, q, got, want[c]);
                }
            }
        }
    }

    // Ranges at the edges of the byte values and of the kernels' classes.
    static constexpr unsigned char EDGES[] = {0x00, 0x01, 0x0D, 0x1F, 0x20, 0x40, 0x5B, 0x7A, 0x7F,
                                              0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xFC, 0xFF};
    for (const unsigned char low : EDGES) {
        for (const unsigned char high : EDGES) {
            if (high < low) {
                continue;
            }
            for (unsigned v = 0; v < 256; v += L) {
                for (unsigned i = 0; i < L; ++i) {
                    x[i] = static_cast<unsigned char>(v + i);
                }
                bytes_of(V::in_range(V::load(x), low, high));
                for (unsigned i = 0; i < L; ++i) {
                    const unsigned want = low <= x[i] && x[i] <= high;
                    if (r[i] >> 7 != want) {
                        out.note(names[11], x[i], unsigned{low} << 8 | high, r[i] >> 7, want);
                    }
                }
            }
        }
    }

    // The high bits of 64 bytes: each bit alone, then mixed patterns, the
    // other bits of each byte set or not.
    unsigned char window[WINDOW];
    for (unsigned k = 0; k < 64 + 64; ++k) {
        const std::uint64_t bits = k < 64 ? std::uint64_t{1} << k : (k - 64) * 0x9E3779B97F4A7C15ULL;
        for (unsigned i = 0; i < WINDOW; ++i) {
            const unsigned low = (i * 29 + k) & 0x7F;
            window[i] = static_cast<unsigned char>(((bits >> i) & 1) != 0 ? 0x80 | low : low);
        }
        reg w[N];
        for (unsigned q = 0; q < N; ++q) {
            w[q] = V::load(window + q * L);
        }
        const std::uint64_t got = V::high_bits(w);
        if (got != bits) {
            const std::uint64_t wrong = got ^ bits;
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(wrong));
            out.note(names[12], at, k, static_cast<unsigned>((got >> at) & 1), static_cast<unsigned>((bits >> at) & 1));
        }
        if constexpr (V::HAS_SHUFFLE) {
            V::byte_masks(bits, w);
            for (unsigned q = 0; q < N; ++q) {
                V::store(window + q * L, w[q]);
            }
            for (unsigned i = 0; i < WINDOW; ++i) {
                const unsigned want = ((bits >> i) & 1) != 0 ? 0xFF : 0x00;
                if (window[i] != want) {
                    out.note(names[13], i, k, window[i], want);
                }
            }
        }
    }

    // The bytes of a value below 0x20 among bytes below 0x20 and bytes that
    // share its low bits (0x2A, 0x8D, 0xEA), from one such byte in a window
    // to one in two, each in every place in turn; `below` all the bytes
    // below 0x20, or those of them that are no line feed.
    static constexpr unsigned char KINDS[] = {'\n', '\r', 0x00, 0x1F, 0x1A, 0x2A, 0x8D, 0xEA, 'a', 0xFF};
    static constexpr unsigned char VALUES[] = {'\n', '\r', 0x00, 0x1F};
    for (unsigned k = 0; k < 64 * 8; ++k) {
        std::uint64_t below = 0;
        std::uint64_t lfs = 0;
        for (unsigned i = 0; i < WINDOW; ++i) {
            const unsigned kind = (i == k % 64 || (i * 7 + k) % (2 + k / 64) == 0) ? (i * 3 + k / 64) % 10 : 8 + (i & 1);
            window[i] = KINDS[kind];
            below |= std::uint64_t{window[i] < 0x20} << i;
            lfs |= std::uint64_t{window[i] == '\n'} << i;
        }
        reg w[N];
        for (unsigned q = 0; q < N; ++q) {
            w[q] = V::load(window + q * L);
        }
        for (const unsigned char b : VALUES) {
            std::uint64_t want = 0;
            for (unsigned i = 0; i < WINDOW; ++i) {
                want |= std::uint64_t{window[i] == b} << i;
            }
            const std::uint64_t among = b == '\n' ? below : below & ~lfs;
            const std::uint64_t wrong = V::equal_below(window, w, among, b) ^ want;
            if (wrong != 0) {
                const unsigned at = static_cast<unsigned>(__builtin_ctzll(wrong));
                out.note(names[15], window[at], b, static_cast<unsigned>(((want ^ wrong) >> at) & 1),
                         static_cast<unsigned>((want >> at) & 1));
            }
        }
    }

    if constexpr (V::HAS_SHUFFLE) {
        // Every index in every lane against a table of 16 distinct entries.
        std::uint8_t table[16];
        for (unsigned e = 0; e < 16; ++e) {
            table[e] = static_cast<std::uint8_t>(0xF0 - 13 * e);
        }
        const reg t = V::table16(table);
        for (unsigned start = 0; start < 256; ++start) {
            for (unsigned i = 0; i < L; ++i) {
                x[i] = static_cast<unsigned char>(start + i * 11);
            }
            bytes_of(V::shuffle(t, V::load(x)));
            for (unsigned i = 0; i < L; ++i) {
                const unsigned want = (x[i] & 0x80) != 0 ? 0 : table[x[i] & 0x0F];
                if (r[i] != want) {
                    out.note(names[14], x[i], i, r[i], want);
                }
            }
        }
    }
}

// The operations' names, those of the 16-byte type after a prefix.
#define SJIS_OPERATION_NAMES(prefix)                                                                          \
    {                                                                                                         \
        prefix "load/store", prefix "splat", prefix "cmpeq", prefix "cmple", prefix "and_", prefix "or_",      \
            prefix "xor_", prefix "andnot", prefix "add", prefix "sub", prefix "adds", prefix "in_range",      \
            prefix "high_bits", prefix "byte_masks", prefix "shuffle", prefix "equal_below"                    \
    }

// The faults of V's operations and, where it has the shuffle, of its
// 16-byte type's: how many, the first `capacity` of them in `faults`.
template <VectorTarget V>
std::size_t operation_faults(OpFault* faults, std::size_t capacity) {
    static const char* const NAMES[] = SJIS_OPERATION_NAMES("");
    static const char* const NAMES16[] = SJIS_OPERATION_NAMES("Vector16::");
    OpFaults out{faults, capacity};
    check_operations<V>(out, NAMES);
    if constexpr (V::HAS_SHUFFLE) {
        check_operations<typename V::Vector16>(out, NAMES16);
    }
    return out.count;
}

}  // namespace
