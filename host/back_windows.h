// The way back's window kernel, written once over a target's vector type V:
//
//   for each window of 64 bytes (and the byte behind it, where a character
//   starts at its last byte):
//       bits of the SO, the SI, the bytes below 0x40 and the line ends
//       the shift state of every byte: a prefix XOR of the shift codes
//       each double-byte run's leads: its first byte and every other one
//       stop in front of the window where the shift codes or the pairs are
//       not as they should be
//       where each byte's output goes: its offset in the window, less the
//       shift codes in front of it that put out nothing, plus the line
//       ends in front of it that put out two bytes for one
//       the single bytes, then the pairs, each from the one table of codes,
//       each to its place: no step waits for the one before
//       the line ends below the first character the table leaves to the
//       tight loops (a byte without a plain code): the records they end
//
// Everything it does is what the tight loops and the byte-at-a-time path
// would do; it leaves to them the bytes from the first character it cannot
// take, and takes nothing once a problem has stopped the output (each
// record is then dropped as it ends). Its input starts at a character
// boundary, with no CR and no lead byte waiting.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert.h"
#include "vector.h"

namespace {

// One table holds both: a pair without a code stops the kernel as a single
// byte that needs the byte-at-a-time path does.
static_assert(SLOW == NO_CODE);

// Bit i of the result: the parity of bits 0 to i of x.
inline std::uint64_t prefix_xor(std::uint64_t x) {
    for (unsigned shift = 1; shift < 64; shift *= 2) {
        x ^= x << shift;
    }
    return x;
}

// The leads among the bytes of double-byte runs (`doubles`, each run a block
// of set bits, the first a lead): the first bit of each block and every
// other one behind it. Adding a block's first bit to it clears the whole
// block, so the blocks that start at an even bit are those that vanish when
// their even first bits are added.
inline std::uint64_t leads_of(std::uint64_t doubles) {
    constexpr std::uint64_t EVEN = 0x5555555555555555;
    const std::uint64_t firsts = doubles & ~(doubles << 1);
    const std::uint64_t from_even = doubles & ~(doubles + (firsts & EVEN));
    const std::uint64_t from_odd = doubles & ~(doubles + (firsts & ~EVEN));
    return (from_even & EVEN) | (from_odd & ~EVEN);
}

// The bits below bit i (all of them from 64 up).
inline std::uint64_t below(unsigned i) {
    return i < 64 ? (std::uint64_t{1} << i) - 1 : ~std::uint64_t{0};
}

// Where the output of window byte i goes, from the window's output offset:
// `none` the bytes that put out nothing, `two` those that put out two bytes
// for one (a pair is two bytes for two). Byte 64 and 65 are those behind
// the window.
struct Places {
    std::size_t base;
    std::uint64_t none;
    std::uint64_t two;

    std::size_t of(unsigned i) const {
        const std::size_t place = base + i - static_cast<std::size_t>(std::popcount(none & below(i)));
        // Two for one is a line end alone, in front of no CR: in most windows none
        // (a popcount saved where the processor has no instruction for it).
        return two == 0 ? place : place + static_cast<std::size_t>(std::popcount(two & below(i)));
    }
};

// The output of a window's first `size` bytes, each at its own offset in
// `stage`, closed up to `out`: without the bytes of `none`, and with a CR
// in front of each of `two` (LONE_ENDS: there are such). Each stretch
// between them goes 32 bytes at a time, the next stretch over the rest
// (stage has room for a window behind its last byte, and the output as
// much room behind it).
template <bool LONE_ENDS>
void close_up(unsigned char* out, const unsigned char* stage, unsigned size, std::uint64_t none, std::uint64_t two) {
    constexpr unsigned PART = 32;
    unsigned from = 0;
    for (std::uint64_t marks = (none | two) & below(size); marks != 0; marks &= marks - 1) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(marks));
        std::memcpy(out, stage + from, PART);
        if (at - from > PART) {
            std::memcpy(out + PART, stage + from + PART, WINDOW - PART);
        }
        out += at - from;
        from = at + 1;
        if constexpr (LONE_ENDS) {
            // The CR goes at every mark and stays at a lone line end alone:
            // at a dropped byte the next stretch writes over it.
            const unsigned cr = static_cast<unsigned>(two >> at & 1);
            *out = '\r';
            out += cr;
            from -= cr;
        }
    }
    // `from` is at most 64 (a mark is one of 64 bits): the copy reads to
    // stage's last byte at most.
    std::memcpy(out, stage + from, WINDOW + 2);
}

// Takes p[0, n), the bytes from offset `at` of the file, a window at a time
// while one and the byte behind it remain; gives the bytes taken. COUNTED:
// fixed or RDW records, whose padding end_record takes off behind the last
// byte kept; line records have none.
template <VectorTarget V, bool COUNTED>
std::size_t take_windows(ToPc& t, const unsigned char* p, std::size_t n, unsigned long long at) {
    using reg = typename V::reg;
    constexpr unsigned char SO = 0x0E, SI = 0x0F, CR = 0x0D, LINE_FEED = 0x25;
    Output& out = *t.out;
    if (out.stopped) {
        return 0;
    }
    const std::uint16_t* const chars = t.tables->chars;
    const unsigned record_end = line_end_byte(*t.s);
    const bool ends_lines = record_end != NO_LINE_END;
    const bool crlf = t.s->records == Records::lines && t.s->line_end == LineEnd::crlf;
    const reg end_byte = V::splat(static_cast<unsigned char>(record_end));
    const reg cr_byte = V::splat(CR);
    const reg so_byte = V::splat(SO);
    const reg si_byte = V::splat(SI);
    const reg below_lead = V::splat(0x3F);
    // Without --reserved the shift codes put out nothing.
    const bool reserved = t.s->reserved;
    unsigned char* const buffer = out.buffer;
    // The window's bytes (and the one behind it), and room for close_up's
    // last copy from its 64th.
    unsigned char stage[2 * WINDOW + 2] = {};
    std::size_t o = out.used;
    bool in_double = t.in_double;
    std::size_t w = 0;
    for (; n - w > WINDOW; ) {
        const unsigned char* const q = p + w;
        const Window<V> window = load_window<V>(q);
        const std::uint64_t so = bits_where<V>(window, [&](reg v) { return V::cmpeq(v, so_byte); });
        const std::uint64_t si = bits_where<V>(window, [&](reg v) { return V::cmpeq(v, si_byte); });
        const std::uint64_t low = bits_where<V>(window, [&](reg v) { return V::cmple(v, below_lead); });
        const std::uint64_t shifts = so | si;
        // Set from each SO to the byte in front of its SI.
        const std::uint64_t shifted = prefix_xor(shifts) ^ (in_double ? ~std::uint64_t{0} : 0);
        if ((so & ~shifted) != 0 || (si & shifted) != 0) {
            break;  // an SO inside a run or an SI outside one
        }
        // A run of an odd count leaves its last lead in front of its SI (or
        // of the byte behind the window): no pair ends in an SI, so the
        // table stops there.
        const std::uint64_t doubles = shifted & ~shifts;
        const std::uint64_t leads = leads_of(doubles);
        if ((leads & low) != 0) {
            break;  // a lead below 0x40: a line end or a control byte inside a run
        }
        const std::uint64_t singles = ~shifted & ~shifts;
        // The line ends; a CR in front of one is the first byte of it. The
        // 0x25 of a CR at the window's last byte is the byte behind it.
        std::uint64_t ends = 0, crs = 0;
        bool end_behind = false;
        if (ends_lines && (low & singles) != 0) {
            ends = singles & bits_where<V>(window, [&](reg v) { return V::cmpeq(v, end_byte); });
            if (crlf) {
                end_behind = q[WINDOW] == LINE_FEED;
                crs = singles & bits_where<V>(window, [&](reg v) { return V::cmpeq(v, cr_byte); }) &
                      (ends >> 1 | std::uint64_t{end_behind} << 63);
                end_behind = end_behind && (crs >> 63) != 0;
            }
        }
        const Places places{o, reserved ? 0 : shifts, ends & ~(crs << 1)};

        // Every byte's output at its own offset (a pair's two bytes at its
        // two, a line end alone at its own, its CR to come in front), in
        // the output itself where that is its place, else in `stage`, to be
        // closed up; `stop` the first character left to the tight loops, a
        // single byte or a lead (never a shift code: with --reserved its
        // entry is the reserved byte). The singles may be put beyond a stop
        // that the pairs find: past what the window takes, in the room
        // behind it.
        const bool in_place = places.none == 0 && places.two == 0;
        unsigned char* const to = in_place ? buffer + o : stage;
        unsigned stop = WINDOW;
        for (std::uint64_t todo = (singles & ~ends & ~crs) | (reserved ? shifts : 0); todo != 0; todo &= todo - 1) {
            const unsigned i = static_cast<unsigned>(std::countr_zero(todo));
            const std::uint16_t pc = chars[q[i]];
            if (pc == SLOW) {
                stop = i;
                break;
            }
            to[i] = static_cast<unsigned char>(pc);
        }
        for (std::uint64_t todo = leads & below(stop); todo != 0; todo &= todo - 1) {
            const unsigned i = static_cast<unsigned>(std::countr_zero(todo));
            // Every pair that has a code comes back as a double-byte one
            // (code_page.cpp holds the pages to it): two bytes for two.
            const std::uint16_t pc = chars[q[i] << 8 | q[i + 1]];
            if (pc == SLOW) {
                stop = i;
                break;
            }
            to[i] = static_cast<unsigned char>(pc >> 8);
            to[i + 1] = static_cast<unsigned char>(pc & 0xFF);
        }
        if (stop < WINDOW) {
            ends &= below(stop);
            crs &= below(stop);
            end_behind = false;
        }
        for (std::uint64_t todo = crs; todo != 0; todo &= todo - 1) {
            to[std::countr_zero(todo)] = '\r';
        }
        for (std::uint64_t todo = ends; todo != 0; todo &= todo - 1) {
            to[std::countr_zero(todo)] = '\n';
        }
        if (end_behind) {
            to[WINDOW] = '\n';
        }
        // A pair or a CR LF at the window's last byte takes the byte behind it.
        const unsigned taken = stop < WINDOW ? stop : WINDOW + ((leads >> 63 != 0 || end_behind) ? 1 : 0);
        if (places.two != 0) {
            close_up<true>(buffer + o, stage, taken, places.none, places.two);
        } else if (!in_place) {
            close_up<false>(buffer + o, stage, taken, places.none, 0);
        }
        // The records ended in the window.
        if (ends != 0 || end_behind) {
            const unsigned last = end_behind ? WINDOW : 63 - static_cast<unsigned>(std::countl_zero(ends));
            const bool after_cr = end_behind || ((crs << 1) >> last & 1) != 0;
            out.used = places.of(last) + (after_cr ? 1 : 2);
            commit_record(out);
            t.record += static_cast<unsigned long long>(std::popcount(ends)) + (end_behind ? 1 : 0);
            t.record_start = at + w + last + 1;
        }
        if constexpr (COUNTED) {
            // The last byte that trailing padding never reaches: a pair's
            // or a shift code's.
            if (const std::uint64_t kept = (leads | (reserved ? shifts : 0)) & below(stop); kept != 0) {
                const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(kept));
                t.keep = places.of(last) + ((leads >> last & 1) != 0 ? 2 : 1) - out.record;
            }
        }
        if (stop < WINDOW) {
            out.used = places.of(stop);
            t.in_double = (leads >> stop & 1) != 0;
            return w + stop;
        }
        o = places.of(taken);
        in_double = (shifted >> 63) != 0;
        w += taken;
    }
    out.used = o;
    t.in_double = in_double;
    return w;
}

}  // namespace
