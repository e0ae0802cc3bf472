// The byte searches, written once over a target's vector type V:
//
//   for each window of 64 bytes while one remains:
//       hits = bits of the bytes looked for
//       (copy the window where asked)
//       if hits: return the window's place + the lowest hit
//   the rest a byte at a time
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "byte_search.h"
#include "vector.h"

namespace {

template <VectorTarget V, bool COPY>
std::size_t scan_to_control_byte(const unsigned char* p, std::size_t n, unsigned char* out) {
    std::size_t i = 0;
    for (; n - i >= WINDOW; i += WINDOW) {
        const Window<V> w = load_window<V>(p + i);
        if constexpr (COPY) {
            store_window<V>(out + i, w);
        }
        if (const std::uint64_t hits = bits_where<V>(w, [&](typename V::reg v) { return V::in_range(v, 0, 0x1F); }); hits != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(hits));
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

template <VectorTarget V>
std::size_t find_control_byte(const unsigned char* p, std::size_t n) {
    return scan_to_control_byte<V, false>(p, n, nullptr);
}

template <VectorTarget V>
std::size_t copy_to_control_byte(const unsigned char* p, std::size_t n, unsigned char* out) {
    return scan_to_control_byte<V, true>(p, n, out);
}

template <VectorTarget V>
std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b, unsigned char c) {
    std::size_t i = 0;
    const typename V::reg va = V::splat(a);
    const typename V::reg vb = V::splat(b);
    const typename V::reg vc = V::splat(c);
    for (; n - i >= WINDOW; i += WINDOW) {
        const std::uint64_t hits = bits_where<V>(load_window<V>(p + i), [&](typename V::reg v) {
            return V::or_(V::or_(V::cmpeq(v, va), V::cmpeq(v, vb)), V::cmpeq(v, vc));
        });
        if (hits != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c) {
            return i;
        }
    }
    return n;
}

template <VectorTarget V>
constexpr ByteSearch byte_search_of() {
    return {find_control_byte<V>, copy_to_control_byte<V>, find_first_of3<V>};
}

}  // namespace
