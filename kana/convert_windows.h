// The converter's kernel, written once over a target's vector type V and
// built for each target (convert_target.cpp.in):
//
//   for each window of 64 bytes while the line rules leave it as it is:
//       control = bits of the bytes below 0x20
//       if control: lfs, crs = bits of the line feeds and of the CRs (no
//           CRs where control is all line feeds)
//           stop unless each is a CR LF's or a bare line feed (dos_lines.h)
//       stop where a line that begins at the window's start or behind one
//           of lfs is a control line (its first byte tells; none with
//           --all-lines, where every line converts)
//       where converting:
//           pairs = the lead and second bytes (resolve_pairs, one bit carried)
//           out = the window, its single ASCII bytes moved by the map's
//                 offsets (by shuffles where V has them, else through the map)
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
#include "convert_span.h"
#include "dos_lines.h"
#include "put_crs.h"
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
        return V::HAS_SHUFFLE && c.ascii.tables != 0 ? AsciiWay::shuffles : AsciiWay::map;
    }

    static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        return c.control_lines ? full_windows<true>(c, p, n, out) : full_windows<false>(c, p, n, out);
    }

    // Without control lines, every line is converted.
    template <bool CONTROL_LINES>
    static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        if constexpr (CONTROL_LINES) {
            if (!c.converting) {
                return windows<false, AsciiWay::none, true>(c, p, n, out);
            }
        }
        switch (ascii_way(c)) {
        case AsciiWay::none: return windows<true, AsciiWay::none, CONTROL_LINES>(c, p, n, out);
        case AsciiWay::shuffles:
            if constexpr (V::HAS_SHUFFLE) {
                return windows<true, AsciiWay::shuffles, CONTROL_LINES>(c, p, n, out);
            }
            [[fallthrough]];
        default: return windows<true, AsciiWay::map, CONTROL_LINES>(c, p, n, out);
        }
    }

    // The offsets of the ASCII bytes of `v` by the shuffles' tables (those a
    // map does not use are all 0).
    static reg ascii_offsets(reg v, const reg (&tables)[ASCII_TABLES], const reg (&starts)[ASCII_TABLES], reg from) {
        reg sum = V::shuffle(tables[0], V::adds(V::sub(v, starts[0]), from));
        for (unsigned s = 1; s < ASCII_TABLES; ++s) {
            sum = V::add(sum, V::shuffle(tables[s], V::adds(V::sub(v, starts[s]), from)));
        }
        return sum;
    }

    template <bool CONVERTING, AsciiWay ASCII, bool CONTROL_LINES>
    static Segment windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        static_assert(ASCII != AsciiWay::shuffles || ShuffleVector<V>);
        // The state in locals: the stores through `out` could alias the converter.
        const std::uint8_t* const single_map = ASCII == AsciiWay::shuffles ? c.upper_half.data() : c.table;
        bool line_start = c.line_start;
        bool trail = line_start ? false : c.trail;  // pairing starts afresh with each line
        const unsigned char* at = p;
        const unsigned char* const end = p + n;
        unsigned char* o = out;
        // A window's output before the CRs of its bare line feeds go in, and
        // the window behind it that put_crs_before reads.
        alignas(64) unsigned char staged[2 * WINDOW];

        const reg flip = V::splat(LEAD_FLIP);
        const unsigned char ascii_first = c.ascii.first;
        const reg may_change_from = V::splat(ascii_first);  // where the map takes the ASCII bytes
        reg tables[ASCII_TABLES];
        reg starts[ASCII_TABLES];
        const reg from = V::splat(TABLE_INDEX_FROM);
        if constexpr (ASCII == AsciiWay::shuffles) {
            for (unsigned s = 0; s < ASCII_TABLES; ++s) {
                tables[s] = V::table16(c.ascii.offsets[s].data());
                starts[s] = V::splat(static_cast<unsigned char>(ascii_first + 16 * s));
            }
        }

        while (end - at >= WINDOW) {
            const Window<V> w = load_window<V>(at);
            // `may_change`: the bytes that the map may change and the vectors
            // do not make: those of the upper half, and where the shuffles do not
            // take the ASCII bytes, those from the first ASCII byte the map
            // changes on (in Shift-JIS text most bytes of the upper half are
            // those of pairs). The bytes below 0x20 and the lead bytes are
            // gathered in one mask and told apart by it.
            std::uint64_t control = 0;
            std::uint64_t may_change = 0;
            std::uint64_t leads = 0;
            if constexpr (CONVERTING) {
                may_change = ASCII == AsciiWay::map
                              ? bits_where<V>(w, [&](reg v) { return V::cmple(may_change_from, v); })
                              : V::high_bits(w.v);
                const std::uint64_t below_or_leads = bits_where<V>(w, [&](reg v) {
                    return V::or_(V::in_range(v, 0, 0x1F), V::in_range(V::xor_(v, flip), FLIPPED_LEAD_LOW, FLIPPED_LEAD_HIGH));
                });
                control = below_or_leads & ~may_change;
                leads = below_or_leads & may_change;
            } else {
                control = bits_where<V>(w, [&](reg v) { return V::in_range(v, 0, 0x1F); });
            }
            // A window with a byte below 0x20, or a line that begins at its
            // start, is read for its lines.
            WindowLines lines = WHOLE_TEXT;
            if (control != 0) {
                lines = window_lines_or_bare_lfs<V>(at, w, control);
                if (!lines.plain) {
                    break;
                }
            }
            // A line begins at the window's start or behind a line feed.
            if (CONTROL_LINES && begins_control_line(at, ((lines.lfs << 1) | (line_start ? 1 : 0)) & lines.taken)) {
                break;
            }
            unsigned char* const dst = lines.bare_lfs != 0 ? staged : o;
            if constexpr (!CONVERTING) {
                store_window<V>(dst, w);
                trail = false;  // no byte pairs while nothing converts
            } else {
                may_change &= lines.taken;
                const PairBits pairs = resolve_pairs(leads & lines.taken, trail);
                trail = trail_after(pairs, lines.width);
                if constexpr (ASCII == AsciiWay::shuffles) {
                    // The second bytes of pairs keep their value.
                    Window<V> trails;
                    V::byte_masks(pairs.trails, trails.v);
                    Window<V> converted;
                    for (unsigned q = 0; q < Window<V>::COUNT; ++q) {
                        const reg offsets = V::andnot(ascii_offsets(w.v[q], tables, starts, from), trails.v[q]);
                        converted.v[q] = V::add(w.v[q], offsets);
                    }
                    store_window<V>(dst, converted);
                } else {
                    store_window<V>(dst, w);
                }
                // The single bytes among them go through the map (`single_map`
                // holds the map with its ASCII half as it is where the shuffles
                // took it).
                std::uint64_t to_map = may_change & ~(pairs.leads | pairs.trails);
                for (; to_map != 0; to_map &= to_map - 1) {
                    const unsigned i = lowest_bit(to_map);
                    dst[i] = single_map[at[i]];
                }
            }
            if (lines.bare_lfs != 0) {
                o += put_crs_before<V, false>(o, staged, lines.width, lines.bare_lfs, 0);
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

    // Whether a line that begins at one of `starts` of the window at `at` is
    // a control line: its first byte tells.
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
