// Searching a buffer for bytes, 16 at a time where SSE2 or NEON is at hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_path.h"
#include "sjis.h"

#if SJIS_HAVE_SSE2
#include <immintrin.h>

#include "simd_ops.h"
#endif
#if SJIS_HAVE_NEON
#include <arm_neon.h>
#endif
#if SJIS_HAVE_Z13
#include "simd_ops.h"
#endif

#if SJIS_HAVE_NEON
// The bytes of a 16-byte compare as 4 bits each, byte i at bits 4i to 4i + 3.
inline std::uint64_t neon_nibbles(uint8x16_t hits) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hits), 4)), 0);
}
#endif

// The first position of `p[0, n)` holding a byte below 0x20; n when there is none.
// Where COPY, the bytes in front of it are copied to `out` on the way (and
// out[j, n) may hold those of p[j, n) too, j the position returned): out
// has room for n bytes.
// The vector loops run to the end of the whole vectors, worked out once:
// the loop then keeps one index (against `i + 16 <= n`, pipwick's
// instructions per byte: AVX2 g++ 1.14 -> 1.09, clang 1.54 -> 1.42, SSE2
// 1.51 -> 1.42, arm64 1.38 -> 1.30, s390x 1.42 -> 1.32).
template <bool COPY>
inline std::size_t scan_to_control_byte(const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
#if SJIS_HAVE_SSE2
    const __m128i top = _mm_set1_epi8(0x1F);
    for (const std::size_t whole = n & ~std::size_t{15}; i != whole; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if constexpr (COPY) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
        const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
        if (hits != 0) {
            return i + lowest_bit(hits);
        }
    }
#elif SJIS_HAVE_NEON
    const uint8x16_t top = vdupq_n_u8(0x1F);
    for (const std::size_t whole = n & ~std::size_t{15}; i != whole; i += 16) {
        const uint8x16_t v = vld1q_u8(p + i);
        if constexpr (COPY) {
            vst1q_u8(out + i, v);
        }
        const std::uint64_t hits = neon_nibbles(vcleq_u8(v, top));
        if (hits != 0) {
            return i + lowest_bit(hits) / 4;
        }
    }
#endif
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

inline std::size_t find_control_byte(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte<false>(p, n, nullptr);
}

#if SJIS_HAVE_SSE2
// As scan_to_control_byte, 32 bytes at a time, for a processor with AVX2.
SJIS_BEGIN_AVX2
template <bool COPY>
inline std::size_t scan_to_control_byte_avx2(const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    const __m256i top = _mm256_set1_epi8(0x1F);
    for (const std::size_t whole = n & ~std::size_t{31}; i != whole; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        if constexpr (COPY) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        }
        const auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v)));
        if (hits != 0) {
            return i + lowest_bit(hits);
        }
    }
    return i + scan_to_control_byte<COPY>(p + i, n - i, COPY ? out + i : nullptr);
}

inline std::size_t find_control_byte_avx2(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte_avx2<false>(p, n, nullptr);
}
SJIS_END_AVX2
#endif

#if SJIS_HAVE_Z13
SJIS_BEGIN_Z13
// As scan_to_control_byte, 16 bytes at a time, for a system with the z13
// vector facility.
template <bool COPY>
inline std::size_t scan_to_control_byte_z13(const unsigned char* p, std::size_t n, unsigned char* out) {
    const Z13Ops::V top = Z13Ops::set1(0x1F);
    const unsigned char* at = p;
    for (const unsigned char* const whole = p + (n & ~std::size_t{15}); at != whole; at += 16) {
        const Z13Ops::V v = Z13Ops::load(at);
        if constexpr (COPY) {
            Z13Ops::store(out + (at - p), v);
        }
        if (!Z13Ops::all(Z13Ops::greater_unsigned(v, top))) {
            return static_cast<std::size_t>(at - p) + Z13Ops::first_set(Z13Ops::equal(Z13Ops::min_unsigned(v, top), v));
        }
    }
    const auto i = static_cast<std::size_t>(at - p);
    return i + scan_to_control_byte<COPY>(at, n - i, COPY ? out + i : nullptr);
}

inline std::size_t find_control_byte_z13(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte_z13<false>(p, n, nullptr);
}
SJIS_END_Z13
#endif

// find_control_byte on `path` (avx2 or z13 where the processor has it).
inline std::size_t find_control_byte(const unsigned char* p, std::size_t n, BlockPath path) {
#if SJIS_HAVE_SSE2
    if (path == BlockPath::avx2) {
        return find_control_byte_avx2(p, n);
    }
#elif SJIS_HAVE_Z13
    if (path == BlockPath::z13) {
        return find_control_byte_z13(p, n);
    }
#else
    (void)path;
#endif
    return find_control_byte(p, n);
}

// The first position of `p[0, n)` holding a, b or c; n when there is none.
inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                                  unsigned char c) {
    std::size_t i = 0;
#if SJIS_HAVE_SSE2
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc))));
        if (hits != 0) {
            return i + lowest_bit(hits);
        }
    }
#elif SJIS_HAVE_NEON
    const uint8x16_t va = vdupq_n_u8(a);
    const uint8x16_t vb = vdupq_n_u8(b);
    const uint8x16_t vc = vdupq_n_u8(c);
    for (; i + 16 <= n; i += 16) {
        const uint8x16_t v = vld1q_u8(p + i);
        const std::uint64_t hits = neon_nibbles(vorrq_u8(vorrq_u8(vceqq_u8(v, va), vceqq_u8(v, vb)), vceqq_u8(v, vc)));
        if (hits != 0) {
            return i + lowest_bit(hits) / 4;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c) {
            return i;
        }
    }
    return n;
}
