// Searching a buffer for bytes, a vector at a time: written once over the
// vector operations `Ops` of a target (vector_ops.h), inline for the
// vectors every processor of the architecture has (SSE2, NEON), and built
// out of line for the wider ones (byte_search_<target>.cpp); without
// vectors, in 64-bit words (word_ops.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "block_path.h"
#include "sjis.h"
#include "word_ops.h"

// A build held to the portable path searches in words too, so that the
// portable path can be measured on a processor with vectors.
#if defined(SJIS_WIDEST_PATH) && SJIS_WIDEST_PATH == 0
#define SJIS_SEARCH_IN_VECTORS 0
#else
#define SJIS_SEARCH_IN_VECTORS (SJIS_HAVE_SSE2 || SJIS_HAVE_NEON)
#endif

#if SJIS_SEARCH_IN_VECTORS && SJIS_HAVE_SSE2
#include "vector_sse2.h"
#elif SJIS_SEARCH_IN_VECTORS && SJIS_HAVE_NEON
#include "vector_neon.h"
#endif

// The place of the first byte whose high bit is set in `hits` (high bits
// of the lanes of a word of word_ops.h), in front of which are `i` bytes.
inline std::size_t first_hit(std::size_t i, std::uint64_t hits) {
    return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
}

// The first position of `p[0, n)` holding a byte below 0x20; n when there is
// none. Where COPY, the bytes in front of it are copied to `out` on the way
// (and out[j, n) may hold those of p[j, n) too, j the position returned):
// out has room for n bytes. Ops void: 8 bytes at a time in 64-bit words.
// The vector loop runs to the end of the whole vectors, worked out once:
// the loop then keeps one index (against `i + 16 <= n`, pipwick's
// instructions per byte: AVX2 g++ 1.14 -> 1.09, clang 1.54 -> 1.42, SSE2
// 1.51 -> 1.42, arm64 1.38 -> 1.30, s390x 1.42 -> 1.32).
template <typename Ops, bool COPY>
inline std::size_t scan_to_control_byte_by(const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    if constexpr (!std::is_void_v<Ops>) {
        const typename Ops::V top = Ops::set1(0x1F);
        for (const std::size_t whole = n & ~std::size_t{Ops::LANES - 1}; i != whole; i += Ops::LANES) {
            const typename Ops::V v = Ops::load(p + i);
            if constexpr (COPY) {
                Ops::store(out + i, v);
            }
            const typename Ops::V hits = Ops::at_most(v, top);
            if (Ops::any(hits)) {
                return i + Ops::first_set(hits);
            }
        }
    } else {
        // Two words a turn, one test for both.
        using word_ops::HIGH;
        for (const std::size_t whole = n & ~std::size_t{15}; i != whole; i += 16) {
            const std::uint64_t from_space[2] = {word_ops::at_least(word_ops::load_word(p + i), 0x20),
                                                 word_ops::at_least(word_ops::load_word(p + i + 8), 0x20)};
            if constexpr (COPY) {
                std::memcpy(out + i, p + i, 16);
            }
            if ((from_space[0] & from_space[1]) != HIGH) {
                return from_space[0] != HIGH ? first_hit(i, from_space[0] ^ HIGH) : first_hit(i + 8, from_space[1] ^ HIGH);
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] < 0x20) {
            return i;
        }
        if constexpr (COPY) {
            out[i] = p[i];
        }
    }
    return n;
}

// The first position of `p[0, n)` holding a, b or c; n when there is none.
template <typename Ops>
inline std::size_t find_first_of3_by(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                     unsigned char c) {
    std::size_t i = 0;
    if constexpr (!std::is_void_v<Ops>) {
        const typename Ops::V va = Ops::set1(a);
        const typename Ops::V vb = Ops::set1(b);
        const typename Ops::V vc = Ops::set1(c);
        for (; i + Ops::LANES <= n; i += Ops::LANES) {
            const typename Ops::V v = Ops::load(p + i);
            const typename Ops::V hits =
                Ops::either(Ops::either(Ops::equal(v, va), Ops::equal(v, vb)), Ops::equal(v, vc));
            if (Ops::any(hits)) {
                return i + Ops::first_set(hits);
            }
        }
    } else {
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t w = word_ops::load_word(p + i);
            if (const std::uint64_t hits = word_ops::equal_to(w, a) | word_ops::equal_to(w, b) | word_ops::equal_to(w, c);
                hits != 0) {
                return first_hit(i, hits);
            }
        }
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c) {
            return i;
        }
    }
    return n;
}

// The vectors of every processor of this architecture, or none.
#if SJIS_SEARCH_IN_VECTORS && SJIS_HAVE_SSE2
using SearchOps = Sse2Ops;
#elif SJIS_SEARCH_IN_VECTORS && SJIS_HAVE_NEON
using SearchOps = NeonOps;
#else
using SearchOps = void;
#endif

// The searches in words, out of line (byte_search_words.cpp): inlined into
// the converters' block loop, their constants took registers from its
// window loop (arm64, instructions per byte of Shift-JIS text on the
// portable path: tavagar 4.13 -> 4.46).
std::size_t find_control_byte_in_words(const unsigned char* p, std::size_t n);
std::size_t copy_to_control_byte_in_words(const unsigned char* p, std::size_t n, unsigned char* out);
std::size_t find_first_of3_in_words(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                    unsigned char c);

template <bool COPY>
inline std::size_t scan_to_control_byte(const unsigned char* p, std::size_t n, unsigned char* out) {
    if constexpr (std::is_void_v<SearchOps>) {
        return COPY ? copy_to_control_byte_in_words(p, n, out) : find_control_byte_in_words(p, n);
    } else {
        return scan_to_control_byte_by<SearchOps, COPY>(p, n, out);
    }
}

inline std::size_t find_control_byte(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte<false>(p, n, nullptr);
}

inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c) {
    if constexpr (std::is_void_v<SearchOps>) {
        return find_first_of3_in_words(p, n, a, b, c);
    } else {
        return find_first_of3_by<SearchOps>(p, n, a, b, c);
    }
}

// find_control_byte and scan_to_control_byte<true> on the wider vectors of
// AVX2 and z13, for processors that have them.
std::size_t find_control_byte_avx2(const unsigned char* p, std::size_t n);
std::size_t copy_to_control_byte_avx2(const unsigned char* p, std::size_t n, unsigned char* out);
std::size_t find_control_byte_z13(const unsigned char* p, std::size_t n);
std::size_t copy_to_control_byte_z13(const unsigned char* p, std::size_t n, unsigned char* out);

// find_control_byte on `path` (avx2, or z13 or z14, which take z13's,
// where the processor has it).
inline std::size_t find_control_byte(const unsigned char* p, std::size_t n, BlockPath path) {
#if SJIS_HAVE_SSE2
    if (path == BlockPath::avx2) {
        return find_control_byte_avx2(p, n);
    }
#elif SJIS_HAVE_Z13
    if (path >= BlockPath::z13) {
        return find_control_byte_z13(p, n);
    }
#else
    (void)path;
#endif
    return find_control_byte(p, n);
}
