// The converter's kernel, written once over a target's vector type V and
// built for each target (convert_target.cpp.in):
//
//   for each window of 64 bytes while the line rules leave it as it is:
//       stop at a control line that begins at the window's start
//       control = bits of the bytes below 0x20
//       if control: crs, lfs = bits of the CRs and line feeds
//           stop unless each is a CR LF's or a bare line feed (dos_lines.h),
//           or where a line behind a line feed is a control line
//       where converting:
//           out = the window, its ASCII bytes moved by the map's offsets
//                 (by shuffles where V has them, else through the map below)
//           pairs = the lead and second bytes (resolve_pairs, one bit carried)
//           second bytes that the offsets moved get their own value back;
//           single bytes of the upper half go through the map
//       a CR in front of each bare line feed
//
// The state that crosses a window is the bit of a second byte at its
// start and whether a line begins there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "ascii_changes.h"
#include "block_driver.h"
#include "convert_block.h"
#include "dos_lines.h"
#include "insert_bytes.h"
#include "sjis.h"
#include "vector.h"

namespace {

// How a kernel takes a map's ASCII bytes: not at all (none changes), by
// the shuffles of AsciiChanges, or each through the map.
enum class AsciiWay { none, shuffles, map };

template <VectorTarget V>
struct ConvertWindows {
    using reg = typename V::reg;

    static AsciiWay ascii_way(const Converter& c) {
        if (c.ascii.first > c.ascii.last) {
            return AsciiWay::none;
        }
        return V::HAS_SHUFFLE && c.ascii.spans != 0 ? AsciiWay::shuffles : AsciiWay::map;
    }

    static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        if (!c.converting) {
            return windows<false, AsciiWay::none>(c, p, n, out);
        }
        switch (ascii_way(c)) {
        case AsciiWay::none: return windows<true, AsciiWay::none>(c, p, n, out);
        case AsciiWay::shuffles:
            if constexpr (V::HAS_SHUFFLE) {
                return windows<true, AsciiWay::shuffles>(c, p, n, out);
            }
            [[fallthrough]];
        default: return windows<true, AsciiWay::map>(c, p, n, out);
        }
    }

    // The offsets of the ASCII bytes of `v` by the span tables.
    static reg ascii_offsets(reg v, const reg (&tables)[ASCII_SPANS], const reg (&starts)[ASCII_SPANS], unsigned spans) {
        const reg from = V::splat(SPAN_INDEX_FROM);
        reg sum = V::splat(0);
        for (unsigned s = 0; s < spans; ++s) {
            if constexpr (V::HAS_SHUFFLE) {
                sum = V::add(sum, V::shuffle(tables[s], V::adds(V::sub(v, starts[s]), from)));
            }
        }
        return sum;
    }

    template <bool CONVERTING, AsciiWay ASCII>
    static Segment windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        static_assert(ASCII != AsciiWay::shuffles || ShuffleVector<V>);
        // The state in locals: the stores through `out` could alias the converter.
        const std::uint8_t* const map = c.table;
        bool line_start = c.line_start;
        bool trail = line_start ? false : c.trail;  // pairing starts afresh with each line
        const unsigned char* at = p;
        const unsigned char* const end = p + n;
        unsigned char* o = out;
        // A window's output before the CRs of its bare line feeds go in.
        alignas(64) unsigned char spread[WINDOW + 16];

        const reg below_space = V::splat(0x1F);
        const reg cr = V::splat('\r');
        const reg lf = V::splat('\n');
        const reg flip = V::splat(LEAD_FLIP);
        reg tables[ASCII_SPANS] = {};
        reg starts[ASCII_SPANS] = {};
        if constexpr (ASCII == AsciiWay::shuffles) {
            for (unsigned s = 0; s < c.ascii.spans; ++s) {
                tables[s] = V::table16(c.ascii.offsets[s].data());
                starts[s] = V::splat(static_cast<unsigned char>(c.ascii.first + 16 * s));
            }
        }

        while (end - at >= WINDOW) {
            if (line_start && starts_control_line(at[0])) {
                break;
            }
            const Window<V> w = load_window<V>(at);
            WindowLines lines{true, WINDOW, 0, 0};
            if (const std::uint64_t control = bits_where<V>(w, [&](reg v) { return V::cmple(v, below_space); });
                control != 0) {
                lines = window_lines(control, bits_where<V>(w, [&](reg v) { return V::cmpeq(v, cr); }),
                                     bits_where<V>(w, [&](reg v) { return V::cmpeq(v, lf); }));
                if (!lines.plain || begins_control_line(at, (lines.lfs << 1) & low_bits(lines.width))) {
                    break;
                }
            }
            unsigned char* const dst = lines.bare_lfs != 0 ? spread : o;
            if constexpr (!CONVERTING) {
                store_window<V>(dst, w);
                trail = false;  // no byte pairs while nothing converts
            } else {
                if constexpr (ASCII == AsciiWay::shuffles) {
                    Window<V> moved;
                    for (unsigned q = 0; q < Window<V>::COUNT; ++q) {
                        moved.v[q] = V::add(w.v[q], ascii_offsets(w.v[q], tables, starts, c.ascii.spans));
                    }
                    store_window<V>(dst, moved);
                } else {
                    store_window<V>(dst, w);
                }
                const std::uint64_t taken = low_bits(lines.width);
                const std::uint64_t high = V::bits(w.v) & taken;
                std::uint64_t ascii = 0;
                if constexpr (ASCII != AsciiWay::none) {
                    ascii = bits_where<V>(w, [&](reg v) { return in_range<V>(v, c.ascii.first, c.ascii.last); });
                }
                PairBits pairs{0, 0};
                if (high != 0 || trail) {
                    const std::uint64_t leads = bits_where<V>(w, [&](reg v) {
                        return in_range<V>(V::xor_(v, flip), FLIPPED_LEAD_LOW, FLIPPED_LEAD_HIGH);
                    });
                    pairs = resolve_pairs(leads & taken, trail);
                    trail = trail_after(pairs, lines.width);
                }
                // The ASCII bytes the map changes: the shuffles moved the second
                // bytes among them too, which keep their value; the map takes
                // the single ones.
                if constexpr (ASCII == AsciiWay::shuffles) {
                    for (std::uint64_t rest = ascii & pairs.trails; rest != 0; rest &= rest - 1) {
                        const unsigned i = lowest_bit(rest);
                        dst[i] = at[i];
                    }
                } else {
                    for (std::uint64_t rest = ascii & ~pairs.trails & taken; rest != 0; rest &= rest - 1) {
                        const unsigned i = lowest_bit(rest);
                        dst[i] = map[at[i]];
                    }
                }
                for (std::uint64_t rest = high & ~(pairs.leads | pairs.trails); rest != 0; rest &= rest - 1) {
                    const unsigned i = lowest_bit(rest);
                    dst[i] = map[at[i]];
                }
            }
            if (lines.bare_lfs != 0) {
                o += insert_markers_and_crs(o, spread, lines.width, 0, lines.bare_lfs, 0);
            } else {
                o += lines.width;
            }
            line_start = ((lines.lfs >> (lines.width - 1)) & 1) != 0;
            at += lines.width;
        }
        const auto k = static_cast<std::size_t>(at - p);
        if (k != 0) {
            c.trail = trail;
            c.line_start = line_start;
            c.mode = LineMode::text;
        }
        return {k, static_cast<std::size_t>(o - out)};
    }

    // Whether a line that begins at one of `starts` is a control line.
    static bool begins_control_line(const unsigned char* at, std::uint64_t starts) {
        for (; starts != 0; starts &= starts - 1) {
            if (starts_control_line(at[lowest_bit(starts)])) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace
