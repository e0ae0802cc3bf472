// The converter's kernel for whole windows, written once over the vector
// operations `Ops` of a target (vector_ops.h) and built for each target by
// the files convert_<target>.cpp: the letter rule and the katakana codes of
// the upper half in vectors, the rest of the table byte by byte, in the
// windows that the window loop (window_ops.h) clears.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "convert_block.h"
#include "dos_lines.h"
#include "katakana_rule.h"
#include "letter_rule.h"
#include "sjis.h"
#include "window_ops.h"

// The kernel's constants read from memory: behind the tests' (see
// window_constant_bytes), the letter rule's three that make its indexes,
// and those that make the katakana indexes.
constexpr std::size_t LETTER_CONSTANTS_AT = KERNEL_CONSTANTS_AT;
constexpr std::size_t KATAKANA_CONSTANTS_AT = KERNEL_CONSTANTS_AT + 3 * 32;

alignas(32) inline constexpr auto CONVERTER_CONSTANT_BYTES =
    window_constant_bytes<LETTER_SPAN_BASE, LETTER_INTO_LOW, LETTER_INTO_HIGH, KATAKANA_SPAN_BASE, KATAKANA_INTO_LAST,
                          KATAKANA_INTO_STEP>();

static_assert(CONVERTER_CONSTANT_BYTES[LETTER_CONSTANTS_AT] == LETTER_SPAN_BASE &&
                  CONVERTER_CONSTANT_BYTES[KATAKANA_CONSTANTS_AT] == KATAKANA_SPAN_BASE &&
                  CONVERTER_CONSTANT_BYTES.size() == KATAKANA_CONSTANTS_AT + 3 * 32,
              "the letter and katakana indexes read their constants where the block puts them");

constexpr std::uint64_t without_lowest(std::uint64_t bits) {
    return bits & (bits - 1);
}

// The kernel of the target of `Ops` (its `segment` and `full_windows`, see
// convert_block.h), on the window loop and the masks of WindowOps, whose
// names it uses are listed first.
template <typename Ops>
struct ConvertWindows : WindowOps<Ops> {
    using W = WindowOps<Ops>;
    using V = typename Ops::V;
    using typename W::LeadTest;
    using typename W::Window;
    using W::bits_of;
    using W::bits_where;
    using W::control_bits;
    using W::lead_range_bits;
    using W::lead_range_bytes;
    using W::lead_test;
    using W::load_window;
    using W::store_window;
    using W::unseen;
    using W::window_at;
    using W::LEAD_CONSTANTS_IN_MEMORY;
    using W::LINE_ENDS_IN_VECTORS;
    using W::VECTORS;
    using W::WINDOW;

    // What a–i, j–r, s–z, [ and ] move by as the forward table turns them; 0
    // for other bytes: letter_rule_by_compares of letter_rule.h, in vectors
    // (the compares signed: every byte they test against is ASCII). `changed`
    // marks the bytes turned.
    static V letter_offsets(V v, V& changed) {
        auto at_least = [&](unsigned b) { return Ops::greater(v, Ops::set1(static_cast<unsigned char>(b - 1))); };
        const V lower = Ops::both(at_least(LETTERS_FIRST), Ops::greater(Ops::set1(LETTERS_LAST + 1), v));
        const V steps = Ops::add(Ops::both(at_least(SECOND_RUN), Ops::set1(SECOND_RUN_STEP)),
                                      Ops::both(at_least(THIRD_RUN), Ops::set1(THIRD_RUN_STEP)));
        const V left = Ops::equal(v, Ops::set1(LEFT_BRACKET));
        const V right = Ops::equal(v, Ops::set1(RIGHT_BRACKET));
        V offset = Ops::both(lower, Ops::add(steps, Ops::set1(FIRST_RUN_OFFSET)));
        offset = Ops::add(offset, Ops::both(left, Ops::set1(LEFT_BRACKET_OFFSET)));
        offset = Ops::add(offset, Ops::both(right, Ops::set1(RIGHT_BRACKET_OFFSET)));
        changed = Ops::either(lower, Ops::either(left, right));
        return offset;
    }

    // The bytes of `v` with the letters turned; other bytes unchanged.
    static V convert_letters(V v, V& changed) {
        return Ops::add(v, letter_offsets(v, changed));
    }

    // The constants of the letter rule through the two tables of letter_rule.h,
    // one byte shuffle each, where the instruction set has the shuffle; where
    // it looks up 32 bytes at once (lookup32), the tables are the span's
    // offsets, and the index the byte's place in the span. With two
    // vectors to a window, the three that make the indexes are read from memory
    // by the instructions that use them, as the lead test's are: the registers
    // stay with the tables and the line-end test.
    static constexpr bool LETTER_CONSTANTS_IN_MEMORY = LEAD_CONSTANTS_IN_MEMORY;

    struct LetterRule {
        V low, high;          // the tables
        V base;               // to index 0 of the span
        V into_low, into_high;  // index to 0x70 and up, as letter_rule.h says
        const unsigned char* in_memory;  // 32 bytes each of base, into_low and into_high
    };

    // `constants`: the kernel's block of CONVERTER_CONSTANT_BYTES.
    template <typename O = Ops>
    static LetterRule letter_rule_constants(const unsigned char* constants) {
        if constexpr (O::HAS_WIDE_LOOKUP) {
            return {O::held(O::table16(LETTER_OFFSETS.data())), O::held(O::table16(LETTER_OFFSETS.data() + 16)),
                    O::held(O::set1(LETTER_SPAN_BASE)), O::zero(), O::zero(), nullptr};
        } else if constexpr (O::HAS_SHUFFLE) {
            const typename O::V low = O::held(O::table16(LETTER_SHUFFLE_LOW.data()));
            const typename O::V high = O::held(O::table16(LETTER_SHUFFLE_HIGH.data()));
            const unsigned char* const in_memory = constants + LETTER_CONSTANTS_AT;
            if constexpr (LETTER_CONSTANTS_IN_MEMORY) {
                return {low, high, O::zero(), O::zero(), O::zero(), in_memory};
            } else {
                return {low, high, O::held(O::set1(LETTER_SPAN_BASE)), O::held(O::set1(LETTER_INTO_LOW)),
                        O::held(O::set1(LETTER_INTO_HIGH)), in_memory};
            }
        } else {
            return LetterRule{};
        }
    }

    template <typename O = Ops>
    static typename O::V letter_offsets(typename O::V v, const LetterRule& r) {
        if constexpr (O::HAS_WIDE_LOOKUP) {
            return O::lookup32(r.low, r.high, O::sub(v, r.base));
        } else if constexpr (O::HAS_SHUFFLE) {
            if constexpr (LETTER_CONSTANTS_IN_MEMORY) {
                const typename O::V k = O::sub(v, O::load(r.in_memory));
                return O::add(O::shuffle(r.low, O::add_saturated(k, O::load(r.in_memory + 32))),
                              O::shuffle(r.high, O::add_saturated(k, O::load(r.in_memory + 64))));
            } else {
                const typename O::V k = O::sub(v, r.base);
                return O::add(O::shuffle(r.low, O::add_saturated(k, r.into_low)),
                              O::shuffle(r.high, O::add_saturated(k, r.into_high)));
            }
        } else {
            V changed;
            return letter_offsets(v, changed);
        }
    }

    // The offsets of katakana_rule.h for the bytes of `v`: 0 but for the bytes
    // of the span that the table changes; by one lookup in 64 bytes where the
    // path has it, else by the four shuffles. The tables and the constants the
    // shuffles' indexes are made with (in the block `constants`) are read from
    // memory where they are used: this runs for the rare window with many
    // single bytes, and takes no register from the others.
    template <typename O = Ops>
    static typename O::V katakana_offsets(typename O::V v, const KatakanaTables& tables, const unsigned char* constants) {
        if constexpr (O::HAS_WIDE_LOOKUP) {
            return O::lookup64(tables.span.data(), O::sub(v, O::set1(KATAKANA_SPAN_BASE)));
        } else if constexpr (O::HAS_SHUFFLE) {
            const unsigned char* const c = constants + KATAKANA_CONSTANTS_AT;
            typename O::V index = O::add_saturated(O::sub(v, O::load(c)), O::load(c + 32));
            // The four tables stand behind each other (an array of arrays).
            const auto* const table = reinterpret_cast<const std::uint8_t*>(&tables.shuffles);
            typename O::V sum = O::shuffle(O::table16(table + 16 * (KATAKANA_TABLES - 1)), index);
            for (unsigned j = KATAKANA_TABLES - 1; j-- > 0;) {
                index = O::add_saturated(index, O::load(c + 64));
                sum = O::add(sum, O::shuffle(O::table16(table + 16 * j), index));
            }
            return sum;
        } else {
            return O::zero();
        }
    }

    // Converts p[k, n) up to the next byte below 0x20 (CR, LF, 0x1A, NUL or the
    // rare other control byte, which the caller takes one at a time) into out;
    // where it stopped (or n), and the bytes written.
    static Segment segment(Converter& c, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
        std::size_t o = 0;
        const bool letters = c.converting && c.ascii == AsciiRule::letters;
        for (;;) {
            const std::size_t available = n - k;
            const Window w = load_window(p + k, available);
            std::uint64_t stops = control_bits(w);
            if (available < WINDOW) {
                stops |= ~low_bits(static_cast<unsigned>(available));
            }
            const unsigned width = stops != 0 ? lowest_bit(stops) : WINDOW;
            std::uint64_t changed = 0;
            if (letters) {
                Window converted;
                Window turned;
                for (unsigned q = 0; q < VECTORS; ++q) {
                    converted.v[q] = convert_letters(w.v[q], turned.v[q]);
                }
                store_window(out + o, converted);
                changed = bits_of(turned);
            } else {
                store_window(out + o, w);
            }
            const std::uint64_t high = c.converting ? bits_of(w) & low_bits(width) : 0;
            if (high != 0 || (c.trail && c.converting)) {
                const PairBits pairs = resolve_pairs(lead_range_bits(w) & low_bits(width), c.trail);
                // Second bytes that the letter rule turned go back; single bytes
                // of the upper half (katakana and the like) go through the table.
                for (std::uint64_t restore = changed & pairs.trails & low_bits(width); restore != 0; restore &= restore - 1) {
                    const std::size_t i = Ops::lowest_bit(restore);
                    out[o + i] = p[k + i];
                }
                for (std::uint64_t singles = high & ~(pairs.leads | pairs.trails); singles != 0; singles &= singles - 1) {
                    const std::size_t i = Ops::lowest_bit(singles);
                    out[o + i] = c.table[p[k + i]];
                }
                c.trail = trail_after(pairs, width);
            }
            o += width;
            k += width;
            if (width < WINDOW) {
                // The common line end, a CR LF and then a line that is neither a
                // control line nor begins with a control byte, is taken here.
                if (k + 2 < n && p[k] == '\r' && p[k + 1] == '\n' && starts_plain_line(p[k + 2])) {
                    out[o++] = '\r';
                    out[o++] = '\n';
                    k += 2;
                    c.trail = false;
                    continue;
                }
                return {k, o};
            }
        }
    }

    // Whether five or more bits of `mask` are set, on a path with POPCNT (the
    // kernels ask nowhere else).
    template <typename O>
    static bool five_or_more(std::uint64_t mask) {
        if constexpr (O::HAS_POPCOUNT) {
            return O::bit_count(mask) >= 5;
        } else {
            return false;
        }
    }

    // A window of katakana codes converted in vectors: the offsets of its
    // single bytes `singles` (of the upper half, not of pairs; the bytes of the
    // span are lead bytes never, second bytes often) added to what it was put
    // out as at `o`, which is read back (what the letters made of the window
    // would take registers to keep); both vectors' first, so that the tables are
    // read once, in front of the stores. The singles, at hand where this is
    // chosen, keep the window's second bytes out of registers for it.
    template <bool LETTERS>
    [[gnu::always_inline]] static void put_katakana_in_vectors(const unsigned char* at, unsigned char* o,
                                                               const KatakanaTables& tables, std::uint64_t singles,
                                                               const typename Ops::BitsConstants& to_bytes,
                                                               const unsigned char* constants) {
        const unsigned char* const put = unseen(o);  // read again, not taken for what was stored
        Window converted;
        for (unsigned q = 0; q < VECTORS; ++q) {
            const V v = W::vector_at(at, q);
            const V offsets = Ops::both(Ops::bytes_of_bits(singles, q, to_bytes), katakana_offsets(v, tables, constants));
            converted.v[q] = Ops::add(LETTERS ? W::vector_at(put, q) : v, offsets);
        }
        store_window(o, converted);
    }

    // The same out of the window loop, where the tables are looked up in 64
    // bytes at once: the four registers of the lookup, inlined, took registers
    // from the loop's constants (arm64 wimbrel 2.93 -> 3.08 instructions per
    // byte on Shift-JIS text).
    template <bool LETTERS>
    [[gnu::noinline]] static void put_katakana_out_of_line(const unsigned char* at, unsigned char* o, const KatakanaTables& tables,
                                                    std::uint64_t singles, const typename Ops::BitsConstants& to_bytes,
                                                    const unsigned char* constants) {
        put_katakana_in_vectors<LETTERS>(at, o, tables, singles, to_bytes, constants);
    }

    // Vector q of the window at `at`: with four vectors to a window and
    // sixteen registers (SSE2, SSSE3) read again, since the registers hold
    // the loop's constants and the tables. With 32 it is kept (s390x
    // wimbrel, instructions per byte: z14 3.17 -> 3.08, z13 3.52 -> 3.42).
    static V window_vector(const unsigned char* at, const Window& w, unsigned q) {
        if constexpr (VECTORS > 2 && Ops::REGISTERS < 32) {
            return Ops::load(at + Ops::LANES * q);
        } else {
            return w.v[q];
        }
    }

    // Puts a CR in front of each of the line feeds `lfs` among the `width`
    // bytes of a window's output that ends at `end`, moving the bytes behind
    // each up by one, the first line feed's first; the output's new end. Each
    // move is of a whole window, read before it is written, and writes up to
    // 128 bytes past the bytes that count, within the room of whole-window
    // stores (the output has room for twice the input and 64 bytes, and a
    // window stands 64 bytes from the span's end at least).
    static unsigned char* put_crs_before(unsigned char* end, unsigned width, std::uint64_t lfs) {
        unsigned char* base = end - width;  // the window's output, moved up by the CRs put so far
        if (without_lowest(lfs) == 0) {
            // One line feed, as a window of LF text mostly has: the end one up,
            // without the loop. g++ counts the turns of the loop behind it, by
            // a bit count that NEON makes in four instructions (arm64 under
            // qemu, instructions per byte of LF text: wimbrel 2.80 -> 2.73,
            // tavagar 2.39 -> 2.30).
            unsigned char* const lf = base + Ops::some_bit(lfs);
            W::move_window(lf + 1, lf);
            *lf = '\r';
            return end + 1;
        }
        for (std::uint64_t i = 0; lfs != 0; lfs = Ops::without_lowest(lfs, i), ++base) {
            i = Ops::lowest_bit(lfs);
            unsigned char* const lf = base + i;
            W::move_window(lf + 1, lf);
            *lf = '\r';
        }
        return base + width;
    }

    // Whole windows of 64 bytes from p[0, n), taken at once while the line rules
    // change nothing in them: every byte below 0x20 is the CR or the LF of a CR
    // LF, and no line that begins there is a control line. The CR LF then
    // passes as it is, and pairing across it gives what each line alone gives
    // (a lead byte in front of the CR takes the CR, which nothing converts).
    // The run ends behind a line feed or a byte of text: a CR at its end goes
    // back to the caller with its line feed. A bare line feed goes out as CR LF.
    // Writes to out; the bytes taken, up to the first window that needs the line
    // rules, and the bytes written.
    template <bool CONVERTING, bool LETTERS, bool KATAKANA, bool LF_TEXT>
    static Segment convert_full_windows_as(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        // The state in locals: the stores through `out` could alias the converter.
        const std::uint8_t* const map = c.table;
        bool trail = c.trail;
        bool line_start = c.line_start;
        unsigned char* o = out;  // the window's place in the output
        const unsigned char* const constants = unseen(CONVERTER_CONSTANT_BYTES.data());
        const LeadTest leads = lead_test(constants);
        const LetterRule letters = LETTERS ? letter_rule_constants(constants) : LetterRule{};
        const typename Ops::BitsConstants to_bytes = Ops::bits_constants();
        if (line_start) {
            trail = false;  // pairing starts afresh with each line
        }
        // Converts the window at `at` into `o`, `width` bytes of it.
        // Inlined into the window loop: clang 14 otherwise calls it for every
        // window, with the window in memory (measured: wimbrel 3.08 -> 2.64
        // instructions per byte with clang on AVX2, g++ unchanged).
        auto convert = [&](const unsigned char* at, const Window& w, std::uint64_t high, const LineEnds& ends,
                           auto width) __attribute__((always_inline)) {
            if constexpr (!CONVERTING) {
                store_window(o, w);
            } else {
                PairBits pairs{0, 0};
                if (high != 0 || trail) {
                    const std::uint64_t lead_range = bits_where(w, [&](V v) { return lead_range_bytes(v, leads); });
                    pairs = resolve_pairs(lead_range, trail);
                    trail = trail_after(pairs, width);
                }
                if constexpr (LETTERS) {
                    // Second bytes keep their value (lead bytes no table changes),
                    // without a test for none: the masks of none cost less than
                    // the branch's registers. Each vector stored as it is made
                    // where a vector is 16 of the window's bytes in their order
                    // (made all first, AVX2 wimbrel cost 2.02 -> 2.43
                    // instructions per byte).
                    Window converted;
                    for (unsigned q = 0; q < VECTORS; ++q) {
                        const V v = window_vector(at, w, q);
                        const V trails = Ops::bytes_of_bits(pairs.trails, q, to_bytes);
                        const V offsets = Ops::but_not(trails, letter_offsets(v, letters));
                        converted.v[q] = Ops::add(v, offsets);
                        if constexpr (W::IN_BYTE_ORDER) {
                            Ops::store(o + Ops::LANES * q, converted.v[q]);
                        }
                    }
                    if constexpr (!W::IN_BYTE_ORDER) {
                        store_window(o, converted);
                    }
                } else {
                    store_window(o, w);
                }
                // Single bytes of the upper half (katakana and the like) through
                // the table. How many a window has goes up and down with the
                // text, and a loop over them would often be mispredicted where
                // it ends: the first two go without a branch, and where there is
                // only one, it goes twice. A window with five or more (text of
                // katakana) is converted in vectors instead, where the table
                // allows it and counting them is one instruction (AVX2).
                if (const std::uint64_t singles = high & ~(pairs.leads | pairs.trails); singles != 0) {
                    if (KATAKANA && five_or_more<Ops>(singles)) [[unlikely]] {
                        if constexpr (Ops::HAS_WIDE_LOOKUP) {
                            put_katakana_out_of_line<LETTERS>(at, o, c.katakana, singles, to_bytes, constants);
                        } else {
                            put_katakana_in_vectors<LETTERS>(at, o, c.katakana, singles, to_bytes, constants);
                        }
                    } else {
                        const std::size_t first = Ops::some_bit(singles);
                        o[first] = map[at[first]];
                        const std::uint64_t others = Ops::without_some(singles, first);
                        const std::size_t second = Ops::some_bit_or(others, first);
                        o[second] = map[at[second]];
                        for (std::uint64_t rest = Ops::without_some(others, second), i = 0; rest != 0;
                             rest = Ops::without_some(rest, i)) {
                            i = Ops::some_bit(rest);
                            o[i] = map[at[i]];
                        }
                    }
                }
            }
            o += width;
            if (ends.bare_lfs != 0) [[unlikely]] {
                o = put_crs_before(o, width, ends.bare_lfs);
            }
            return true;
        };
        const unsigned char* const end = W::template take_plain_windows<true, true, LF_TEXT, LINE_ENDS_IN_VECTORS>(p, n, line_start, c.lf_text, constants, convert, [&] {
            --o;
            trail = false;  // the line feed behind the CR ends the line: nothing pairs across it
        });
        c.trail = trail;
        c.line_start = line_start;
        const auto k = static_cast<std::size_t>(end - p);
        if (k != 0) {
            c.mode = LineMode::text;
        }
        return {k, static_cast<std::size_t>(o - out)};
    }

    // The converting kernel for the table: with its katakana codes in vectors
    // where the table and the path allow it.
    template <bool LETTERS, bool LF_TEXT>
    static Segment convert_full_windows_as(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        if constexpr (Ops::HAS_SHUFFLE && Ops::HAS_POPCOUNT) {
            if (c.katakana_in_vectors) {
                return convert_full_windows_as<true, LETTERS, true, LF_TEXT>(c, p, n, out);
            }
        }
        return convert_full_windows_as<true, LETTERS, false, LF_TEXT>(c, p, n, out);
    }

    template <bool LF_TEXT>
    static Segment convert_full_windows_for(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        if (!c.converting) {
            return convert_full_windows_as<false, false, false, LF_TEXT>(c, p, n, out);
        }
        return c.ascii == AsciiRule::letters ? convert_full_windows_as<true, LF_TEXT>(c, p, n, out)
                                             : convert_full_windows_as<false, LF_TEXT>(c, p, n, out);
    }

    // The kernel of LF text where the windows before were such (and the path
    // has one), else that of any text.
    static Segment full_windows(Converter& c, const unsigned char* p, std::size_t n, unsigned char* out) {
        if constexpr (LINE_ENDS_IN_VECTORS) {
            if (c.lf_text) {
                return convert_full_windows_for<true>(c, p, n, out);
            }
        }
        return convert_full_windows_for<false>(c, p, n, out);
    }

};
