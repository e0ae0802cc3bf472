// Searching a buffer for bytes, a vector at a time: written once over the
// vector operations `Ops` of a target (vector_ops.h), inline for the
// vectors every processor of the architecture has (SSE2, NEON), and built
// out of line for the wider ones (byte_search_<target>.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "block_path.h"
#include "sjis.h"

#if SJIS_HAVE_SSE2
#include "vector_sse2.h"
#elif SJIS_HAVE_NEON
#include "vector_neon.h"
#endif

// The first position of `p[0, n)` holding a byte below 0x20; n when there is
// none. Where COPY, the bytes in front of it are copied to `out` on the way
// (and out[j, n) may hold those of p[j, n) too, j the position returned):
// out has room for n bytes. Ops void: a byte at a time.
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
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c) {
            return i;
        }
    }
    return n;
}

// The vectors of every processor of this architecture, or none.
#if SJIS_HAVE_SSE2
using SearchOps = Sse2Ops;
#elif SJIS_HAVE_NEON
using SearchOps = NeonOps;
#else
using SearchOps = void;
#endif

template <bool COPY>
inline std::size_t scan_to_control_byte(const unsigned char* p, std::size_t n, unsigned char* out) {
    return scan_to_control_byte_by<SearchOps, COPY>(p, n, out);
}

inline std::size_t find_control_byte(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte<false>(p, n, nullptr);
}

inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c) {
    return find_first_of3_by<SearchOps>(p, n, a, b, c);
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
