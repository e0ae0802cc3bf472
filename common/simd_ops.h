// The vector operations the block filters use, as one interface over SSE2
// (16 bytes) and AVX2 (32 bytes). window_ops.inc builds on them.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>

#define SJIS_AVX2 __attribute__((target("avx2")))

struct Sse2Ops {
    using V = __m128i;
    static constexpr unsigned LANES = 16;
    static V load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(unsigned char* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V set1(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static V equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }  // signed
    static V min_unsigned(V a, V b) { return _mm_min_epu8(a, b); }
    static V add(V a, V b) { return _mm_add_epi8(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi8(a, b); }
    static V both(V a, V b) { return _mm_and_si128(a, b); }
    static V either(V a, V b) { return _mm_or_si128(a, b); }
    static std::uint64_t mask(V v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

struct Avx2Ops {
    using V = __m256i;
    static constexpr unsigned LANES = 32;
    SJIS_AVX2 static V load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    SJIS_AVX2 static void store(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    SJIS_AVX2 static V set1(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    SJIS_AVX2 static V equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    SJIS_AVX2 static V greater(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    SJIS_AVX2 static V min_unsigned(V a, V b) { return _mm256_min_epu8(a, b); }
    SJIS_AVX2 static V add(V a, V b) { return _mm256_add_epi8(a, b); }
    SJIS_AVX2 static V sub(V a, V b) { return _mm256_sub_epi8(a, b); }
    SJIS_AVX2 static V both(V a, V b) { return _mm256_and_si256(a, b); }
    SJIS_AVX2 static V either(V a, V b) { return _mm256_or_si256(a, b); }
    SJIS_AVX2 static std::uint64_t mask(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

// Code between these is compiled for AVX2.
#if defined(__clang__)
#define SJIS_BEGIN_AVX2 _Pragma("clang attribute push (__attribute__((target(\"avx2\"))), apply_to = function)")
#define SJIS_END_AVX2 _Pragma("clang attribute pop")
#else
#define SJIS_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define SJIS_END_AVX2 _Pragma("GCC pop_options")
#endif

#endif
