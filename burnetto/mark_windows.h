// The run marker's kernel, written once over a target's vector type V and
// built for each target (mark_target.cpp.in):
//
//   for each window of 64 bytes while the DOS rules leave it as it is:
//       control = bits of the bytes below 0x20
//       if control: lfs, crs = bits of the line feeds and of the CRs
//           stop unless each is a CR LF's or a bare line feed (dos_lines.h)
//       pairs = the lead and second bytes (resolve_pairs, one bit carried)
//       stop where a second byte is a CR or a line feed (the line model
//           then drops the CR, or puts one in front of the line feed, inside
//           the pair)
//       boundaries = where the bytes of pairs begin and end (one bit carried)
//       out = the window with a marker in front of each boundary and a CR in
//             front of each bare line feed: by a shuffle through a pattern
//             table for each 8 bytes where V has one and no CR goes in,
//             else a stretch of 16 bytes at a time
//
// A run's closing marker stands in front of the CR of the CR LF behind it,
// where the line model writes it in front of the line feed: the CR is
// written as the line feed's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "block_driver.h"
#include "dos_lines.h"
#include "insert_markers.h"
#include "insert_patterns.h"
#include "mark_span.h"
#include "put_crs.h"
#include "sjis.h"
#include "vector.h"

namespace {

// The type of 16-byte registers that a target with a shuffle inserts
// markers with.
template <typename V>
struct ShuffleOf {
    using type = typename V::Vector16;
};

template <VectorTarget V>
struct MarkWindows {
    using reg = typename V::reg;

    // The first `width` bytes at `window` with a marker in front of each
    // byte whose bit is set in `boundaries`, 8 bytes at a time through the
    // patterns; the bytes written. Reads up to 8 bytes past the window, and
    // writes past the bytes written.
    template <typename N>
    static std::size_t shuffle_markers(unsigned char* out, const unsigned char* window, unsigned width,
                                       std::uint64_t boundaries, typename N::reg markers) {
        unsigned char* dst = out;
        for (unsigned g = 0; g < WINDOW; g += 8) {
            const unsigned bits = (boundaries >> g) & 0xFF;
            const InsertPattern& p = INSERT_PATTERNS.of[bits];
            const typename N::reg bytes = N::shuffle(N::load(window + g), N::load(p.source));
            N::store(dst, N::or_(bytes, N::and_(markers, N::load(p.markers))));
            dst += INSERT_PATTERNS.length[bits];
        }
        // The window's last byte, when not taken, has no marker behind it.
        return static_cast<std::size_t>(dst - out) - (WINDOW - width);
    }

    // The first `width` bytes at `window` with a marker in front of each of
    // `boundaries` and a CR in front of each of `lfs`, behind the marker
    // where both are; the bytes written. By the shuffle where V has one: the
    // markers first, into `staged` where CRs go in behind them.
    template <typename N>
    static std::size_t put_markers_and_crs(unsigned char* out, const unsigned char* window, unsigned width,
                                           std::uint64_t boundaries, std::uint64_t lfs, unsigned char* staged,
                                           typename N::reg markers, unsigned char marker) {
        if constexpr (V::HAS_SHUFFLE) {
            const std::size_t marked = shuffle_markers<N>(lfs == 0 ? out : staged, window, width, boundaries, markers);
            return lfs == 0 ? marked : put_crs_before<V, true>(out, staged, static_cast<unsigned>(marked), lfs, boundaries);
        } else {
            return insert_markers_and_crs(out, window, width, boundaries, lfs, marker);
        }
    }

    static Segment full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
        bool in_run = m.in_run;
        bool trail = m.trail;
        const unsigned char* at = p;
        const unsigned char* const end = p + n;
        unsigned char* o = out;

        const reg flip = V::splat(LEAD_FLIP);
        using N = typename std::conditional_t<V::HAS_SHUFFLE, ShuffleOf<V>, std::type_identity<V>>::type;
        const typename N::reg markers = N::splat(m.marker);
        // A window with its markers, before the CRs of its bare line feeds go
        // in, and the window behind it that put_crs_before reads.
        alignas(64) unsigned char staged[3 * WINDOW + 16];

        // The insertion reads 16 bytes past a window.
        while (end - at >= WINDOW + 16) {
            const Window<V> w = load_window<V>(at);
            // The bytes below 0x20 and the lead bytes in one mask, told apart
            // by the upper half's.
            const std::uint64_t high = V::high_bits(w.v);
            const std::uint64_t below_or_leads = bits_where<V>(w, [&](reg v) {
                return V::or_(V::in_range(v, 0, 0x1F), V::in_range(V::xor_(v, flip), FLIPPED_LEAD_LOW, FLIPPED_LEAD_HIGH));
            });
            WindowLines lines = WHOLE_TEXT;
            if (const std::uint64_t control = below_or_leads & ~high; control != 0) {
                lines = window_lines_of<V>(at, w, control);
                if (!lines.plain) {
                    break;
                }
            }
            const std::uint64_t taken = lines.taken;
            const PairBits pairs = resolve_pairs(below_or_leads & high & taken, trail);
            if ((pairs.trails & lines.line_ends) != 0) {
                break;
            }
            const std::uint64_t in_pairs = (pairs.leads | pairs.trails) & taken;
            const std::uint64_t boundaries = (in_pairs ^ ((in_pairs << 1) | (in_run ? 1 : 0))) & taken;
            if (boundaries == 0 && lines.bare_lfs == 0) {
                store_window<V>(o, w);
                o += lines.width;
            } else {
                o += put_markers_and_crs<N>(o, at, lines.width, boundaries, lines.bare_lfs, staged, markers, m.marker);
            }
            in_run = ((in_pairs >> (lines.width - 1)) & 1) != 0;
            trail = trail_after(pairs, lines.width);
            at += lines.width;
        }
        m.in_run = in_run;
        m.trail = trail;
        return {static_cast<std::size_t>(at - p), static_cast<std::size_t>(o - out)};
    }
};

}  // namespace
