// The run marker's kernel for whole windows, written once over the vector
// operations `Ops` of a target (vector_ops.h) and built for each target by
// the files mark_<target>.cpp, which give it the target's insertion of
// markers, `Insert`: `Insert::bytes(out, window, width, boundaries,
// marker)` writes the first `width` bytes at `window` with a marker in front
// of each byte whose bit is set in `boundaries` (reading up to 16 bytes past
// the window, and writing past the bytes written), and `Insert::window`
// does the same from a window's vectors and a vector of markers; both
// return the bytes written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "mark_block.h"
#include "sjis.h"
#include "window_ops.h"

// The kernel of the target of `Ops` (its `segment` and `full_windows`, see
// mark_block.h), on the window loop and the masks of WindowOps, whose names
// it uses are listed first.
template <typename Ops, typename Insert>
struct MarkWindows : WindowOps<Ops> {
    using W = WindowOps<Ops>;
    using V = typename Ops::V;
    using typename W::LeadTest;
    using typename W::Window;
    using W::bits_where;
    using W::control_bits;
    using W::lead_range_bits;
    using W::lead_range_bytes;
    using W::lead_test;
    using W::load_window;
    using W::store_window;
    using W::unseen;
    using W::window_at;
    using W::WINDOW;

    // The line ends told in vectors on every target, where the converters
    // take the masks on those of four vectors to a window: the run marker
    // needs no mask of the upper half, and its loop of LF text is the
    // vectors' test's (instructions per byte on CR LF / LF text, by the
    // masks and by the vectors: SSE2 6.18/7.06 and 6.56/7.13, SSSE3
    // 3.12/4.04 and 3.54/3.81, NEON 2.89/3.56 and 2.91/3.06, z14 3.64/4.62
    // and 3.32/4.04, z13 3.99/4.95 and 3.61/4.01).
    static constexpr bool LINE_ENDS_IN_VECTORS = true;

    // Marks p[k, n) up to the next byte below 0x20 into out; where it stopped
    // (or n), and the bytes written.
    static Segment segment(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
        std::size_t o = 0;
        alignas(32) unsigned char local[WINDOW + 16] = {};
        for (;;) {
            const std::size_t available = n - k;
            const Window w = load_window(p + k, available);
            std::uint64_t stops = control_bits(w);
            if (available < WINDOW) {
                stops |= ~low_bits(static_cast<unsigned>(available));
            }
            const unsigned width = stops != 0 ? lowest_bit(stops) : WINDOW;
            const std::uint64_t lead_range = lead_range_bits(w) & low_bits(width);
            std::uint64_t boundaries = 0;
            if (lead_range != 0 || m.trail || m.in_run) {
                const PairBits pairs = resolve_pairs(lead_range, m.trail);
                const std::uint64_t in_pairs = (pairs.leads | pairs.trails) & low_bits(width);
                // A marker in front of each byte where a run begins or ends.
                boundaries = (in_pairs ^ ((in_pairs << 1) | (m.in_run ? 1 : 0))) & low_bits(width);
                if (width > 0) {
                    m.in_run = ((in_pairs >> (width - 1)) & 1) != 0;
                }
                m.trail = trail_after(pairs, width);
            }
            if (boundaries == 0) {
                store_window(out + o, w);
                o += width;
            } else {
                store_window(local, w);
                o += Insert::bytes(out + o, local, width, boundaries, m.marker);
            }
            k += width;
            if (width < WINDOW) {
                // The common stop, a CR LF, is taken here: the CR is dropped, and
                // the line feed is a second byte or a single byte closing a run.
                if (k + 1 < n && p[k] == '\r' && p[k + 1] == '\n') {
                    if (m.trail) {
                        m.trail = false;
                    } else if (m.in_run) {
                        out[o++] = m.marker;
                        m.in_run = false;
                    }
                    out[o++] = '\r';
                    out[o++] = '\n';
                    k += 2;
                    continue;
                }
                return {k, o};
            }
        }
    }

    // Puts a CR in front of each of the line feeds `lfs` of a window whose
    // output, from `window_out` to `end`, has a marker in front of each byte
    // of `boundaries`: the CR behind the marker there. The first line feed's
    // first; the bytes behind each move up by one, the second 64 of them (a
    // window's output is 128 bytes at most) in front of the first 64, each
    // read before it is written (within the room of whole-window stores). The
    // output's new end.
    template <bool LF_TEXT>
    static unsigned char* put_crs_before_marked(unsigned char* window_out, unsigned char* end, std::uint64_t lfs,
                                                std::uint64_t boundaries) {
        // One line feed, as a window of LF text mostly has: the end one up,
        // without the loop, whose turns g++ counts behind it by a bit count
        // (see put_crs_before in convert_windows.h): arm64 under qemu, LF
        // text 2.92 -> 2.85 instructions per byte. In the loop of LF text
        // alone: in that of any text, where bare line feeds are rare, the
        // case's code took registers from the loop (s390x z14, CR LF text
        // 2.72 -> 2.85).
        if (LF_TEXT && (lfs & (lfs - 1)) == 0) {
            put_cr_before_marked(window_out, end, Ops::some_bit(lfs), boundaries);
            return end + 1;
        }
        // window_out moves up with each CR put.
        for (std::uint64_t i = 0; lfs != 0; lfs = Ops::without_lowest(lfs, i), ++window_out) {
            i = Ops::lowest_bit(lfs);
            put_cr_before_marked(window_out, end, i, boundaries);
            ++end;
        }
        return end;
    }

    // The CR in front of the line feed at i.
    [[gnu::always_inline]] static void put_cr_before_marked(unsigned char* window_out, const unsigned char* end,
                                                            std::uint64_t i, std::uint64_t boundaries) {
        // The boundaries up to i and at i, those above shifted out.
        const std::size_t markers_in_front = Ops::bit_count(boundaries << (WINDOW - 1 - i));
        unsigned char* const lf = window_out + i + markers_in_front;
        if (end - lf > static_cast<std::ptrdiff_t>(WINDOW)) {
            W::move_window(lf + 1 + WINDOW, lf + WINDOW);
        }
        W::move_window(lf + 1, lf);
        *lf = '\r';
    }

    // Whole windows of 64 bytes from p[0, n), taken at once while the DOS rules
    // change nothing in them: every byte below 0x20 is the CR or the LF of a CR
    // LF or a bare line feed (written as CR LF), and no lead byte stands in
    // front of the CR or the bare line feed (it would take the line feed). The
    // CR LF then passes as it is, and the marker that closes a run at the line
    // end stands in front of the CR, where the rules put it in front of CR LF.
    // The run ends behind a line feed or a byte of text: a CR at its end goes
    // back to the caller with its line feed. Writes to out; the bytes taken and
    // the bytes written.
    template <bool LF_TEXT>
    static Segment mark_full_windows_for(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
        bool in_run = m.in_run;
        bool trail = m.trail;
        unsigned char* o = out;  // the output's end
        const unsigned char* const constants = unseen(WINDOW_CONSTANT_BYTES.data());
        const LeadTest leads = lead_test(constants);
        const V markers = Ops::held(Ops::set1(m.marker));
        // Marks the window into `o`, `width` bytes of it, unless a lead byte
        // stands in front of one of its CRs or bare line feeds (the line rules
        // put a CR between the two).
        // Inlined into the window loop (see convert_windows.h).
        auto mark = [&](const unsigned char* at, const Window& w, std::uint64_t, const LineEnds& ends,
                        auto width) __attribute__((always_inline)) {
            const PairBits pairs =
                resolve_pairs(bits_where(w, [&](V v) { return lead_range_bytes(v, leads); }), trail);
            if ((pairs.trails & (ends.crs | ends.bare_lfs)) != 0) {
                return false;
            }
            const std::uint64_t in_width = low_bits(width);
            const std::uint64_t in_pairs = (pairs.leads | pairs.trails) & in_width;
            const std::uint64_t boundaries = (in_pairs ^ ((in_pairs << 1) | (in_run ? 1 : 0))) & in_width;
            in_run = ((in_pairs >> (width - 1)) & 1) != 0;
            trail = trail_after(pairs, width);
            unsigned char* const window_out = o;
            if (boundaries == 0) {
                store_window(o, w);
                o += width;
            } else {
                if constexpr (W::IN_BYTE_ORDER) {
                    o += Insert::window(o, w, width, boundaries, markers);
                } else {
                    // The insertion moves bytes within vectors, in their order.
                    o += Insert::window(o, W::window_in_order_at(at), width, boundaries, markers);
                }
            }
            // A CR in front of each bare line feed, behind the marker that
            // closes a run there: the first line feed's first.
            if (ends.bare_lfs != 0) [[unlikely]] {
                o = put_crs_before_marked<LF_TEXT>(window_out, o, ends.bare_lfs, boundaries);
            }
            return true;
        };
        // No control lines here. A CR, no byte of a pair, ends no run: the
        // marker in front of a CR given back stays.
        bool no_line_start = false;
        const unsigned char* const end =
            W::template take_plain_windows<false, true, LF_TEXT, LINE_ENDS_IN_VECTORS>(p, n, no_line_start, m.lf_text, constants, mark, [&] { --o; });
        m.in_run = in_run;
        m.trail = trail;
        return {static_cast<std::size_t>(end - p), static_cast<std::size_t>(o - out)};
    }

    // The kernel of LF text where the windows before were such, else that
    // of any text.
    static Segment full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
        return m.lf_text ? mark_full_windows_for<true>(m, p, n, out) : mark_any_text_windows(m, p, n, out);
    }

    // The kernel of any text as a function of its own: inlined beside that of
    // LF text, clang 14 kept fewer of its constants in registers (AVX2, CR
    // LF text: 2.53 -> 2.24 instructions per byte; g++ 12 the same but on
    // s390x, LF text z14 3.07 -> 3.27, z13 3.33 -> 3.46).
    [[gnu::noinline]] static Segment mark_any_text_windows(Marker& m, const unsigned char* p, std::size_t n,
                                                          unsigned char* out) {
        return mark_full_windows_for<false>(m, p, n, out);
    }
};
