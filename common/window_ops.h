// The window loop of the block filters' kernels, written once over the
// vector operations `Ops` of a target (vector_ops.h): 64-byte windows of
// vectors, the byte masks of a window as bits, and the one loop over the
// windows that the DOS line rules (dos_lines.h) leave as they are, which
// every vector kernel takes its windows from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "dos_lines.h"
#include "sjis.h"
#include "vector_ops.h"

// Constants that a kernel's instructions read from memory, as an operand of
// the instruction, where in registers they would push out the kernel's own
// constants (a spilled constant costs a load of its own): 32 bytes of each
// of BYTES in turn (an SSE path reads the first 16 of each), and their
// address as the compiler cannot see it, so that it can neither fold them
// into constants of its own nor keep them in registers.
template <unsigned char... BYTES>
constexpr std::array<unsigned char, 32 * sizeof...(BYTES)> bytes_by_32() {
    std::array<unsigned char, 32 * sizeof...(BYTES)> all{};
    std::size_t k = 0;
    for (const unsigned char b : {BYTES...}) {
        for (unsigned i = 0; i < 32; ++i) {
            all[k++] = b;
        }
    }
    return all;
}

// The constants that the line-end and lead tests below read from memory,
// and behind them a kernel's own (KERNEL_BYTES), in one block: one register
// holds its address for all of them, each at a fixed distance from it.
constexpr std::size_t LINE_END_CONSTANTS_AT = 0;    // 32 bytes 0x1F, then 32 CRs
constexpr std::size_t LEAD_CONSTANTS_AT = 64;       // 32 bytes of the flip, then 32 of the shift
constexpr std::size_t KERNEL_CONSTANTS_AT = 128;

template <unsigned char... KERNEL_BYTES>
constexpr auto window_constant_bytes() {
    return bytes_by_32<0x1F, '\r', LEAD_FLIP, static_cast<unsigned char>(0x80 - FLIPPED_LEAD_LOW), KERNEL_BYTES...>();
}

alignas(32) constexpr auto WINDOW_CONSTANT_BYTES = window_constant_bytes<>();

static_assert(WINDOW_CONSTANT_BYTES[LINE_END_CONSTANTS_AT + 32] == '\r' &&
                  WINDOW_CONSTANT_BYTES[LEAD_CONSTANTS_AT] == LEAD_FLIP &&
                  WINDOW_CONSTANT_BYTES.size() == KERNEL_CONSTANTS_AT,
              "the tests read their constants where window_constant_bytes puts them");

// A plain window: the DOS line rules leave it as it is, every byte below
// 0x20 being the CR or the LF of a CR LF, or, where the kernel takes them
// (BARE_LFS), a line feed without a CR in front, which the kernel writes as
// CR LF; and, where CONTROL_LINES, no line but the first beginning with '#'
// or '@' (a line that begins at the window's first byte is the caller's to
// test). A window whose last byte is a CR leaves that CR to the next one,
// with its line feed: it is then 63 bytes wide. What the line-end test
// tells the kernel of a plain window:
struct LineEnds {
    bool ends_line;          // the bytes taken end with a line feed
    std::uint64_t crs;       // the CRs taken
    std::uint64_t bare_lfs;  // the line feeds taken that no CR stands in front of
};

alignas(16) inline constexpr std::uint8_t CONTROL_LINE_STARTS[16] = {'@',  0x80, 0x80, '#',  0x80, 0x80, 0x80, 0x80,
                                                                      0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// The shuffle through CONTROL_LINE_STARTS gives a byte back exactly where
// starts_control_line holds (an index with its high bit set gives 0).
constexpr bool control_line_starts_are_the_rule() {
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned shuffled = b >= 0x80 ? 0 : CONTROL_LINE_STARTS[b & 0x0F];
        if ((shuffled == b) != starts_control_line(static_cast<unsigned char>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(control_line_starts_are_the_rule());

// The bytes below 0x20 as the line-end test sees them where a window's
// bytes are looked up in 32 at once (`lookup32`, which gives 0 for the bytes
// from 0x20 on): a CR all ones, a line feed and any other byte below 0x20
// bits of their own. Each held against the byte mask of the line feeds
// behind it (exclusive or), a byte gives a bit of LINE_END_FAULTS exactly
// where the window is not plain there: a CR without a line feed behind it,
// a byte but a CR in front of a line feed, or a byte below 0x20 but a CR or a
// line feed; the bits are the top two, so that a fault is a byte of
// LINE_END_FAULT_LEAST and up. A CR's high bit is its bit of the window's CRs.
constexpr unsigned char LINE_END_CLASS_CR = 0xFF;
constexpr unsigned char LINE_END_CLASS_LF = 0x01;
constexpr unsigned char LINE_END_CLASS_OTHER = 0x40;
constexpr unsigned char LINE_END_FAULTS = 0xC0;
constexpr unsigned char LINE_END_FAULT_LEAST = 0x40;
static_assert(LINE_END_FAULTS == static_cast<unsigned char>(~(LINE_END_FAULT_LEAST - 1)));

constexpr std::array<std::uint8_t, 32> line_end_classes() {
    std::array<std::uint8_t, 32> classes{};
    for (unsigned b = 0; b < 32; ++b) {
        classes[b] = b == '\r' ? LINE_END_CLASS_CR : b == '\n' ? LINE_END_CLASS_LF : LINE_END_CLASS_OTHER;
    }
    return classes;
}
alignas(16) inline constexpr std::array<std::uint8_t, 32> LINE_END_CLASSES = line_end_classes();

constexpr bool line_end_classes_are_the_rule() {
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char c = b < 32 ? LINE_END_CLASSES[b] : 0;
        for (const bool lf_behind : {false, true}) {
            const bool plain = (b == '\r') == lf_behind && (b >= 0x20 || b == '\r' || b == '\n');
            if ((((c ^ (lf_behind ? 0xFF : 0)) & LINE_END_FAULTS) == 0) != plain || ((c & 0x80) != 0) != (b == '\r')) {
                return false;
            }
        }
    }
    return true;
}
static_assert(line_end_classes_are_the_rule());

// The lead bytes of sjis.h as ranges of bytes, each its lowest and its
// highest, for a target that compares bytes with ranges; the pairs behind
// them (0xFF, 0) hold no byte.
inline constexpr std::array<unsigned char, 16> LEAD_RANGES = {
    LEAD_FIRST_LOW, LEAD_FIRST_HIGH, LEAD_SECOND_LOW, LEAD_SECOND_HIGH, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};

constexpr bool lead_ranges_are_the_rule() {
    for (unsigned b = 0; b < 256; ++b) {
        bool within = false;
        for (unsigned j = 0; j < LEAD_RANGES.size(); j += 2) {
            within = within || (b >= LEAD_RANGES[j] && b <= LEAD_RANGES[j + 1]);
        }
        if (within != is_sjis_lead(static_cast<std::uint8_t>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(lead_ranges_are_the_rule());

template <typename Ops>
struct WindowOps {
    using V = typename Ops::V;

    static constexpr unsigned WINDOW = 64;
    static constexpr unsigned VECTORS = WINDOW / Ops::LANES;

    struct Window {
        V v[VECTORS];
    };

    // Whether vector q of a window holds its bytes 16q to 16q + 15 in their
    // order, or the target lays a window out its own way (NEON's load_four):
    // a window's masks and bytes_of_bits keep bit i for byte i either way,
    // and a kernel takes a window's vectors, and those of the windows one or
    // two bytes behind it, through window_at, vector_at and store_window
    // alone.
    static constexpr bool IN_BYTE_ORDER = !requires(const unsigned char* p, V (&v)[VECTORS]) { Ops::load_four(p, v); };
    static_assert(IN_BYTE_ORDER || (VECTORS == 4 && requires(V v) { Ops::mask_of_four(v, v, v, v); }),
                  "a window laid out its own way has the masks of its layout");

    static Window window_at(const unsigned char* at) {
        Window w;
        if constexpr (IN_BYTE_ORDER) {
            for (unsigned q = 0; q < VECTORS; ++q) {
                w.v[q] = Ops::load(at + Ops::LANES * q);
            }
        } else {
            Ops::load_four(at, w.v);
        }
        return w;
    }

    // Vector q of the window at `at`, read alone where the target can.
    static V vector_at(const unsigned char* at, unsigned q) {
        if constexpr (IN_BYTE_ORDER) {
            return Ops::load(at + Ops::LANES * q);
        } else {
            return window_at(at).v[q];
        }
    }

    // The window at `at` in vectors of its bytes in their order, whatever
    // the target's layout, for a kernel that moves its bytes within vectors.
    static Window window_in_order_at(const unsigned char* at) {
        Window w;
        for (unsigned q = 0; q < VECTORS; ++q) {
            w.v[q] = Ops::load(at + Ops::LANES * q);
        }
        return w;
    }

    // The 64 bytes at `from` put at `to`, all read before any is written (the
    // two may overlap), in vectors of the bytes in their order: a move needs
    // no layout. Where the target moves them by one load and one store
    // (NEON's four-register ones, `move_64`), so: arm64 under qemu, LF text,
    // instructions per byte: wimbrel 2.73 -> 2.66, tavagar 2.30 -> 2.23,
    // burnetto 2.85 -> 2.75 (the four-register load and store of NEON's
    // layout took four register copies besides).
    static void move_window(unsigned char* to, const unsigned char* from) {
        if constexpr (requires { Ops::move_64(to, from); }) {
            Ops::move_64(to, from);
        } else {
            static_assert(IN_BYTE_ORDER, "a target with a layout of its own moves bytes in their order");
            store_window(to, window_at(from));
        }
    }

    // 64 bytes from `p`, of which `available` may be read; the rest read as 0.
    static Window load_window(const unsigned char* p, std::size_t available) {
        alignas(32) unsigned char padded[WINDOW];
        if (available < WINDOW) {
            // The compiler's own forms, unchecked: `available` is below the
            // buffer's size here.
            __builtin_memset(padded, 0, sizeof padded);
            __builtin_memcpy(padded, p, available);
            p = padded;
        }
        return window_at(p);
    }
    // Measured with g++ 12 on AVX2, Shift-JIS text: without it wimbrel 1.99 ->
    // 2.32 instructions per byte, tavagar 1.53 -> 1.62, burnetto 2.06 -> 2.20.
    static const unsigned char* unseen(const unsigned char* p) {
        __asm__("" : "+r"(p));
        return p;
    }
    static void store_window(unsigned char* out, const Window& w) {
        if constexpr (IN_BYTE_ORDER) {
            for (unsigned q = 0; q < VECTORS; ++q) {
                Ops::store(out + Ops::LANES * q, w.v[q]);
            }
        } else {
            Ops::store_four(out, w.v);
        }
    }

    // One bit for each byte of a window of byte masks (the high bit of each
    // byte), in one step where the target masks four vectors at once.
    template <typename O = Ops>
    static std::uint64_t bits_of(const Window& m) {
        if constexpr (VECTORS == 4 && requires { O::mask_of_four(m.v[0], m.v[1], m.v[2], m.v[3]); }) {
            return O::mask_of_four(m.v[0], m.v[1], m.v[2], m.v[3]);
        } else {
            std::uint64_t bits = 0;
            for (unsigned q = 0; q < VECTORS; ++q) {
                bits |= Ops::mask(m.v[q]) << (Ops::LANES * q);
            }
            return bits;
        }
    }

    // Bytes below 0x20: at most `top` (0x1F in each byte), unsigned.
    static V control_bytes(V v, V top) {
        return Ops::at_most(v, top);
    }

    static V control_bytes(V v) {
        return control_bytes(v, Ops::set1(0x1F));
    }

    // The lead-range test of sjis.h as one signed compare, on the bytes with bit
    // 5 flipped, or where the target compares bytes with ranges (`within`,
    // s390x), by that compare with the two ranges of LEAD_RANGES (in
    // instructions per byte on Shift-JIS text, wimbrel, tavagar and burnetto:
    // z14 3.37 -> 3.17, 2.52 -> 2.38, 2.86 -> 2.72; z13 3.69 -> 3.58,
    // 2.78 -> 2.74, 3.10 -> 3.04); its constants made once by a kernel for
    // all its windows. With two vectors to a window, the flip and the shift
    // are read from memory by the instructions that use them, as the line-end
    // test's constants are (see below): the kernels' other constants keep
    // their registers.
    static constexpr bool LEAD_CONSTANTS_IN_MEMORY = VECTORS == 2;

    static constexpr bool LEADS_BY_RANGES = requires(V v) { Ops::within(v, v, v); };

    struct LeadTest {
        V flip;
        V shift;  // FLIPPED_LEAD_LOW to the lowest signed byte
        V top;    // one past FLIPPED_LEAD_HIGH, so shifted
        const unsigned char* in_memory;  // 32 bytes of the flip, then 32 of the shift
        V ranges;       // LEAD_RANGES, where the target compares with ranges
        V range_tests;  // how it compares with them
    };

    // `constants`: a block of window_constant_bytes.
    static LeadTest lead_test(const unsigned char* constants = unseen(WINDOW_CONSTANT_BYTES.data())) {
        const unsigned char* in_memory = constants + LEAD_CONSTANTS_AT;
        if constexpr (LEADS_BY_RANGES) {
            return {Ops::zero(), Ops::zero(), Ops::zero(), in_memory, Ops::load(LEAD_RANGES.data()), Ops::range_tests()};
        } else {
            const V top = Ops::held(Ops::set1(static_cast<unsigned char>(0x80 + FLIPPED_LEAD_HIGH - FLIPPED_LEAD_LOW + 1)));
            if constexpr (LEAD_CONSTANTS_IN_MEMORY) {
                return {Ops::zero(), Ops::zero(), top, in_memory, Ops::zero(), Ops::zero()};
            } else {
                return {Ops::held(Ops::set1(LEAD_FLIP)), Ops::held(Ops::set1(static_cast<unsigned char>(0x80 - FLIPPED_LEAD_LOW))),
                        top, in_memory, Ops::zero(), Ops::zero()};
            }
        }
    }

    static V lead_range_bytes(V v, const LeadTest& t) {
        if constexpr (LEADS_BY_RANGES) {
            return Ops::within(v, t.ranges, t.range_tests);
        } else if constexpr (LEAD_CONSTANTS_IN_MEMORY) {
            return Ops::greater(t.top, Ops::add(Ops::exclusive(v, Ops::load(t.in_memory)), Ops::load(t.in_memory + 32)));
        } else {
            return Ops::greater(t.top, Ops::add(Ops::exclusive(v, t.flip), t.shift));
        }
    }

    static V lead_range_bytes(V v) {
        return lead_range_bytes(v, lead_test());
    }

    // The bits of each window's bytes that `test` marks, a byte mask (each
    // byte all ones or none): gathered as such where the target does so in
    // fewer steps than high bits (`mask_of_four_masks`, z13).
    template <typename Test>
    static std::uint64_t bits_where(const Window& w, Test&& test) {
        Window m;
        for (unsigned q = 0; q < VECTORS; ++q) {
            m.v[q] = test(w.v[q]);
        }
        if constexpr (requires { Ops::mask_of_four_masks(m.v[0], m.v[0], m.v[0], m.v[0]); }) {
            return Ops::mask_of_four_masks(m.v[0], m.v[1], m.v[2], m.v[3]);
        } else {
            return bits_of(m);
        }
    }

    static std::uint64_t control_bits(const Window& w) {
        return bits_where(w, [](V v) { return control_bytes(v); });
    }

    static std::uint64_t lead_range_bits(const Window& w) {
        return bits_where(w, [](V v) { return lead_range_bytes(v); });
    }

    struct LineEndTest {
        V space;
    };

    static LineEndTest line_end_test() {
        return {Ops::held(Ops::set1(0x20))};
    }

    // Runs `take(width, ends)` on a window whose line ends the rules leave as
    // they are, `width` (64 or 63) as a constant of its own type, so that the
    // caller's code for each width is its own; returns what `take` returns
    // (false: the caller leaves the window to the line rules), and false for
    // any other window.
    template <bool CONTROL_LINES, bool BARE_LFS, typename Take>
    [[gnu::always_inline]] static bool take_plain_window(const unsigned char* at, const Window& w, std::uint64_t high,
                                                         const LineEndTest& t, Take&& take) {
        // Below 0x20 as a signed compare: bytes 0x80 and up come too, and go.
        const std::uint64_t control = bits_where(w, [&](V v) { return Ops::greater(t.space, v); }) & ~high;
        if (control == 0) {
            return take(std::integral_constant<unsigned, WINDOW>{}, LineEnds{false, 0, 0});
        }
        std::uint64_t crs = 0;
        std::uint64_t bare_lfs = 0;
        const unsigned width = line_ends_of<CONTROL_LINES, BARE_LFS>(at, control, crs, bare_lfs);
        if (width == WINDOW) {
            return take(std::integral_constant<unsigned, WINDOW>{},
                        LineEnds{((control >> (WINDOW - 1)) & 1) != 0, crs, bare_lfs});
        }
        // The line that the CR left to the next window begins may begin with it:
        // a CR is no byte of its line, so the line's first byte, which tells a
        // control line, is behind it.
        return width == WINDOW - 1 && take(std::integral_constant<unsigned, WINDOW - 1>{},
                                           LineEnds{((control >> (WINDOW - 2)) & 1) != 0, crs, bare_lfs});
    }

    // The line-end test done in vectors, for kernels whose windows are 64 bytes
    // wide however they end. Each byte is held against the one behind it, so a
    // window's line ends are told by the bytes at[0, 66): the window is plain
    // when every CR in it is followed by a line feed, every line feed from
    // at[1] to at[64] stands behind a CR, no other byte below 0x20 is in it,
    // and, where CONTROL_LINES, no line that begins behind one of its CR LFs
    // begins with '#' or '@'. A line feed at at[0] is the window in front's to
    // tell, or the caller's. A window that ends with a CR takes it: the next
    // window begins with its line feed. Taken where it costs less than the
    // mask of the bytes below 0x20 and the loop over them: with two vectors
    // to a window, and where a kernel says so (IN_VECTORS of
    // take_plain_windows).
    static constexpr bool LINE_ENDS_IN_VECTORS = VECTORS == 2;

    // Where the target looks up 32 bytes at once, and no control line is
    // looked for, the test takes the window's bytes below 0x20 by one lookup
    // of LINE_END_CLASSES a vector (line_ends_by_classes); the window that it
    // does not find plain goes through the compares below, which tell the
    // bare line feeds. Measured in instructions per byte, burnetto on
    // Shift-JIS text: NEON 2.79 -> 2.36, z14 3.28 -> 3.13, z13 3.50 -> 3.33.
    template <bool CONTROL_LINES>
    static constexpr bool LINE_ENDS_BY_CLASSES =
        !CONTROL_LINES && requires(V v) { Ops::any_at_least(v, LINE_END_FAULT_LEAST); Ops::lookup32(v, v, v); };

    // Two of the test's constants are read from memory where they are used
    // (see bytes_by_32), from the kernel's block of window_constant_bytes.
    // Those compared with bytes read at at + 1 and at + 2, which are the
    // operands from memory there, are the kernel's to hold.
    struct LineEndConstants {
        V line_feed;
        V line_starts;  // '@' at 0, '#' at 3, 0x80 elsewhere: a byte matches its entry only there
        V classes[2];   // LINE_END_CLASSES, where the test takes them
        const unsigned char* in_memory;  // 32 bytes 0x1F, then 32 CRs
    };

    template <bool CONTROL_LINES, typename O = Ops>
    static LineEndConstants line_end_constants(const unsigned char* constants) {
        if constexpr (CONTROL_LINES) {
            static_assert(O::HAS_SHUFFLE, "the control-line starts are found by a byte shuffle");
            return {O::set1('\n'), O::held(O::table16(CONTROL_LINE_STARTS)), {O::zero(), O::zero()},
                    constants + LINE_END_CONSTANTS_AT};
        } else if constexpr (LINE_ENDS_BY_CLASSES<CONTROL_LINES>) {
            return {O::set1('\n'), O::zero(),
                    {O::held(O::table16(LINE_END_CLASSES.data())), O::held(O::table16(LINE_END_CLASSES.data() + 16))},
                    constants + LINE_END_CONSTANTS_AT};
        } else {
            return {O::set1('\n'), O::zero(), {O::zero(), O::zero()}, constants + LINE_END_CONSTANTS_AT};
        }
    }

    // Whether the bytes of `start` begin control lines.
    template <typename O = Ops>
    static typename O::V control_line_starts(typename O::V start, const LineEndConstants& t) {
        return O::equal(O::shuffle(t.line_starts, start), start);
    }

    // What the test by LINE_END_CLASSES tells of a window: plain, not plain,
    // or not yet (a fault that may be a bare line feed, which the compares
    // of line_ends_plain tell). A window without a byte below 0x20 needs no
    // test of its own here: it is plain with no CR, unless a line feed stands
    // behind it, which is a fault at its last byte and goes to the compares.
    enum class Told { plain, not_plain, not_yet };

    template <bool BARE_LFS>
    [[gnu::always_inline]] static Told line_ends_by_classes(const unsigned char* at, const Window& w,
                                                            const LineEndConstants& t, LineEnds& ends, bool& bare_next) {
        Window classes;
        V faults = Ops::zero();
        for (unsigned q = 0; q < VECTORS; ++q) {
            classes.v[q] = Ops::lookup32(t.classes[0], t.classes[1], w.v[q]);
            const V fault = Ops::exclusive(classes.v[q], Ops::equal(vector_at(at + 1, q), t.line_feed));
            faults = q == 0 ? fault : Ops::either(faults, fault);
        }
        if (!Ops::any_at_least(faults, LINE_END_FAULT_LEAST)) [[likely]] {
            ends = LineEnds{false, bits_of(classes), BARE_LFS && bare_next ? 1U : 0U};
            bare_next = false;
            return Told::plain;
        }
        return BARE_LFS ? Told::not_yet : Told::not_plain;
    }

    // The window's CRs and bare line feeds come in `ends` (a kernel that does
    // not use them does not pay for them: all of it is inlined). Where
    // BARE_LFS, a line feed need not stand behind a CR, and a line that begins
    // behind any line feed at at[0, 64) is told by the byte behind it. The bare
    // line feeds are found by the byte in front of them, at[-1, 64); that of
    // at[64] comes back in `bare_next` for the next window (a line feed at at[0]
    // of the run's first window is the caller's). A window whose lines end in
    // bare line feeds alone moves `stop`, the place of the last window of the
    // caller's loop, to its own: the loop ends behind it, at no cost to the
    // windows of other text.
    template <bool CONTROL_LINES, bool BARE_LFS>
    [[gnu::always_inline]] static bool line_ends_plain(const unsigned char* at, const Window& w,
                                                       const LineEndConstants& t, LineEnds& ends, bool& bare_next,
                                                       const unsigned char*& stop) {
        if constexpr (LINE_ENDS_BY_CLASSES<CONTROL_LINES>) {
            if (const Told told = line_ends_by_classes<BARE_LFS>(at, w, t, ends, bare_next); told != Told::not_yet) {
                return told == Told::plain;
            }
        }
        V control[VECTORS];
        V any_control = Ops::zero();
        for (unsigned q = 0; q < VECTORS; ++q) {
            control[q] = control_bytes(w.v[q], Ops::load(t.in_memory));
            any_control = q == 0 ? control[q] : Ops::either(any_control, control[q]);
        }
        const bool bare_first = BARE_LFS && bare_next;
        if (!Ops::any(any_control)) [[unlikely]] {
            // No line ends in the window: the next must not begin with a line
            // feed that it would take for the end of a CR LF.
            if (at[WINDOW] == '\n') {
                if (!BARE_LFS) {
                    return false;
                }
                bare_next = true;
            } else {
                bare_next = false;
            }
            ends = LineEnds{false, 0, 0};
            return true;
        }
        // A CR without its line feed, or a line feed without its CR (a bare one
        // where BARE_LFS), in `pairs`; any other byte below 0x20 and a control
        // line behind a line end in `others`. Both are held for the rare window
        // that has a fault, to tell the bare line feeds from the faults.
        V faults = Ops::zero();
        Window cr_bytes;
        Window pairs;
        Window others;
        for (unsigned q = 0; q < VECTORS; ++q) {
            const V v = w.v[q];
            const V cr = Ops::equal(v, Ops::load(t.in_memory + 32));
            cr_bytes.v[q] = cr;
            const V lf = Ops::equal(v, t.line_feed);
            const V next = vector_at(at + 1, q);  // each byte's next
            const V lf_next = Ops::equal(next, t.line_feed);
            pairs.v[q] = Ops::exclusive(cr, lf_next);
            V other = Ops::but_not(Ops::either(cr, lf), control[q]);
            if constexpr (CONTROL_LINES && BARE_LFS) {
                other = Ops::either(other, Ops::both(lf, control_line_starts(next, t)));
            } else if constexpr (CONTROL_LINES) {
                const V start = vector_at(at + 2, q);
                other = Ops::either(other, Ops::both(cr, control_line_starts(start, t)));
            }
            others.v[q] = other;
            faults = q == 0 ? Ops::either(pairs.v[q], other) : Ops::either(faults, Ops::either(pairs.v[q], other));
        }
        ends.bare_lfs = bare_first ? 1 : 0;
        bare_next = false;
        if (Ops::any(faults)) [[unlikely]] {
            if constexpr (!BARE_LFS) {
                return false;
            } else {
                // The faults but the bare line feeds: a pair's fault at a CR
                // (no line feed behind it), or any other. The rest of the
                // pairs' faults are the bytes in front of bare line feeds.
                V real = Ops::zero();
                for (unsigned q = 0; q < VECTORS; ++q) {
                    real = Ops::either(real, Ops::either(others.v[q], Ops::both(pairs.v[q], cr_bytes.v[q])));
                }
                if (Ops::any(real)) {
                    return false;
                }
                Window fronts;
                for (unsigned q = 0; q < VECTORS; ++q) {
                    fronts.v[q] = Ops::but_not(cr_bytes.v[q], pairs.v[q]);
                }
                const std::uint64_t in_front = bits_of(fronts);
                ends.bare_lfs |= in_front << 1;
                bare_next = (in_front >> (WINDOW - 1)) != 0;
                V crs = cr_bytes.v[0];
                for (unsigned q = 1; q < VECTORS; ++q) {
                    crs = Ops::either(crs, cr_bytes.v[q]);
                }
                if (!Ops::any(crs)) {
                    stop = at;
                }
            }
        }
        ends.crs = bits_of(cr_bytes);
        ends.ends_line = false;
        return true;
    }

    // The line-end test for a window of text whose lines end in bare line
    // feeds, taken in front of line_ends_plain while the windows before were
    // such (a window of CR LF text never is): the window is plain when every
    // byte below 0x20 in it is a line feed, and, where CONTROL_LINES, no line
    // that begins behind one of them begins with '#' or '@'. With no CR in the
    // window, each of its line feeds is a bare one but one at at[0], which is
    // where the window in front said so (`bare_next`). False, with `bare_next`
    // as it was, leaves the window to line_ends_plain.
    template <bool CONTROL_LINES>
    [[gnu::always_inline]] static bool bare_line_ends_plain(const unsigned char* at, const Window& w,
                                                            const LineEndConstants& t, LineEnds& ends, bool& bare_next) {
        V faults = Ops::zero();
        Window lfs;
        for (unsigned q = 0; q < VECTORS; ++q) {
            const V v = w.v[q];
            const V control = control_bytes(v, Ops::load(t.in_memory));
            const V lf = Ops::equal(v, t.line_feed);
            V fault = Ops::but_not(lf, control);
            if constexpr (CONTROL_LINES) {
                fault = Ops::either(fault, Ops::both(lf, control_line_starts(vector_at(at + 1, q), t)));
            }
            faults = q == 0 ? fault : Ops::either(faults, fault);
            lfs.v[q] = lf;
        }
        if (Ops::any(faults)) {
            return false;
        }
        ends.bare_lfs = (bits_of(lfs) & ~std::uint64_t{1}) | (bare_next ? 1 : 0);
        ends.crs = 0;
        ends.ends_line = false;
        bare_next = at[WINDOW] == '\n';
        return true;
    }

    // The one loop over the plain windows of p[0, n), for every kernel: from p
    // on, each plain window goes to `take(at, w, high, ends, width)` (its place,
    // the window, the bits of its bytes of the upper half, its line ends, and
    // its width, 64 or 63, as a constant of its own type), which writes its
    // output and returns true, or
    // false to leave it to the line rules. Returns where the run of windows
    // ended. Where CONTROL_LINES, `line_start` says whether a line begins at p
    // (a control line there takes no window) and comes back as whether one
    // begins where the run ended. A run never ends behind the CR of a CR LF:
    // where the last window took one, `drop_cr()` takes it out of the output
    // again and the run ends in front of it, the CR left to the caller with its
    // line feed. `constants`: the kernel's block of window_constant_bytes.
    // Text whose lines end in bare line feeds has a loop of its own, where
    // LF_TEXT, in a kernel of its own (in one with the loop of any text, the
    // compiler keeps fewer of the constants in registers: wimbrel's CR LF text
    // cost 2.01 -> 2.17 instructions per byte on AVX2). The loop of any text
    // stops behind a window whose lines end in bare line feeds alone, that of
    // LF text at the first window that is not such; `lf_text` comes back as
    // the loop for the windows from where the run ended. Where IN_VECTORS,
    // the line ends are told in vectors (see LINE_ENDS_IN_VECTORS).
    template <bool CONTROL_LINES, bool BARE_LFS, bool LF_TEXT, bool IN_VECTORS, typename Take, typename DropCr>
    [[gnu::always_inline]] static const unsigned char* take_plain_windows(const unsigned char* p, std::size_t n,
                                                                         bool& line_start, bool& lf_text,
                                                                         const unsigned char* constants, Take&& take,
                                                                         DropCr&& drop_cr) {
        static_assert(!LF_TEXT || (BARE_LFS && IN_VECTORS), "the loop of LF text is the vector test's");
        const unsigned char* at = p;
        auto at_control_line = [&](const unsigned char* a) {
            return CONTROL_LINES && line_start && starts_control_line(a[0]);
        };
        // A window that the masks' test finds plain, `at` moved past it. (The
        // masks leave a CR at a window's end to the next window, so that no
        // window they take ends with a CR.)
        auto take_by_masks = [&](const LineEndTest& t) SJIS_INLINE_MASKS_ROUTE {
            const Window w = window_at(at);
            const std::uint64_t high = bits_of(w);
            return take_plain_window<CONTROL_LINES, BARE_LFS>(at, w, high, t, [&](auto width, LineEnds ends) SJIS_INLINE_MASKS_ROUTE {
                if (!take(at, w, high, ends, width)) {
                    return false;
                }
                line_start = ends.ends_line;
                at += width;
                return true;
            });
        };
        if (n < WINDOW || at_control_line(p)) {
            return p;
        }
        if constexpr (IN_VECTORS) {
            // Every window 64 bytes wide, its line ends told in vectors (which
            // read two bytes past it): the line feed or the line that begins at a
            // window's start was told by the window in front, but for the first.
            if (p[0] == '\n') {
                return p;
            }
            const unsigned char* const end = p + n;
            const LineEndConstants line_ends = line_end_constants<CONTROL_LINES>(constants);
            // The last window whose test reads the input, if any does.
            const bool read_ahead = n >= WINDOW + 2;
            const unsigned char* const last = read_ahead ? end - (WINDOW + 2) : p;
            if (read_ahead) {
                bool bare_next = false;  // the window begins with a bare line feed
                const unsigned char* stop = last;  // the last window, or the first of LF text
                for (;;) {
                    const Window w = window_at(at);
                    LineEnds ends;
                    if constexpr (LF_TEXT) {
                        if (!bare_line_ends_plain<CONTROL_LINES>(at, w, line_ends, ends, bare_next)) {
                            lf_text = false;  // to the test of any text
                            break;
                        }
                    } else if (!line_ends_plain<CONTROL_LINES, BARE_LFS>(at, w, line_ends, ends, bare_next, stop)) {
                        break;
                    }
                    if (!take(at, w, bits_of(w), ends, std::integral_constant<unsigned, WINDOW>{})) {
                        break;
                    }
                    at += WINDOW;
                    if (at > stop) {
                        break;
                    }
                }
                if (!LF_TEXT && stop != last) {
                    lf_text = true;  // on in the loop of LF text
                }
            }
            // The span's last window, whose test cannot read past it, goes by
            // the masks, which leave a CR at its end to the caller. Behind a
            // window that took a CR at its end, a line feed at at[0] is no bare
            // one: that window is not taken, and the CR goes back to the caller.
            if ((!read_ahead || at > last) && end - at >= WINDOW && !(BARE_LFS && at != p && at[-1] == '\r')) {
                take_by_masks(line_end_test());
            }
            if (at != p) {
                if (at[-1] == '\r') {
                    drop_cr();
                    --at;
                }
                line_start = at[-1] == '\n';
            }
        } else {
            const LineEndTest t = line_end_test();
            const unsigned char* const last = p + n - WINDOW;  // where the last window can start
            while (at <= last && !at_control_line(at) && take_by_masks(t)) {
            }
        }
        return at;
    }
};
