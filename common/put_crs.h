// The CRs that the line rules put in front of bare line feeds, as a window
// is copied: a whole window at a time. Internal to each file that includes
// it: the kernels of every target build it with their own instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sjis.h"
#include "vector.h"

namespace {

// Writes the first `width` bytes at `from` with a CR in front of each line
// feed of `lfs`, bits of a window's places; the bytes written. `from` may
// hold the window with a marker in front of each of `markers` (its places
// too), and a line feed then stands behind the markers up to it, its own
// included. The stretch behind each line feed is copied in whole windows
// behind the CR in front of it, over what the copy in front wrote past its
// end, so that `from` is read up to 64 bytes past `width` and `out` written
// up to 64 bytes past the bytes written. Without markers, a stretch between
// two line feeds is one window at most. Declared inline: out of line, g++
// spills the window loop's registers around every call.
template <ByteVector V, bool MARKERS>
inline std::size_t put_crs_before(unsigned char* out, const unsigned char* from, unsigned width, std::uint64_t lfs,
                                  std::uint64_t markers) {
    store_window<V>(out, load_window<V>(from));
    unsigned char* o = out;  // where byte 0 of `from` would go, moved up by the CRs put so far
    unsigned lf = 0;
    for (; lfs != 0; lfs &= lfs - 1) {
        const unsigned i = lowest_bit(lfs);
        const unsigned next = MARKERS ? i + count_bits(markers & low_bits(i + 1)) : i;
        for (unsigned k = lf + WINDOW; MARKERS && k < next; k += WINDOW) {
            store_window<V>(o + k, load_window<V>(from + k));
        }
        lf = next;
        o[lf] = '\r';
        ++o;
        store_window<V>(o + lf, load_window<V>(from + lf));
    }
    for (unsigned k = lf + WINDOW; k < width; k += WINDOW) {
        store_window<V>(o + k, load_window<V>(from + k));
    }
    return static_cast<std::size_t>(o - out) + width;
}

}  // namespace
