// The run marker over whole input buffers; its output is byte for byte that
// of mark_runs.
#include "run_marker.h"

#include <cstddef>
#include <cstdint>

#include "block_driver.h"
#include "block_path.h"
#include "dos_lines.h"
#include "insert_markers.h"
#include "mark_block.h"
#include "sjis.h"
#include "text_stream.h"
#include "word_ops.h"

namespace {

// Marks p[k, n) up to the next byte below 0x20 into out; where it stopped
// (or n), and the bytes written.
Segment mark_segment_portable(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
    std::size_t o = 0;
    for (; k < n && p[k] >= 0x20; ++k) {
        const unsigned char b = p[k];
        if (m.trail) {
            m.trail = false;
        } else if (is_sjis_lead(b)) {
            if (!m.in_run) {
                out[o++] = m.marker;
                m.in_run = true;
            }
            m.trail = true;
        } else if (m.in_run) {
            out[o++] = m.marker;
            m.in_run = false;
        }
        out[o++] = b;
    }
    return {k, o};
}

// The portable path's whole windows, in 64-bit words (word_ops.h): taken as
// the vector paths take them (mark_windows.h), the markers and the CRs of
// bare line feeds put in between the bytes as they are copied.
namespace word_path {

using namespace word_ops;

inline Segment mark_full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
    bool in_run = m.in_run;
    bool trail = m.trail;
    const unsigned char* at = p;
    unsigned char* o = out;
    if (n < WINDOW + 16) {
        return {0, 0};
    }
    for (const unsigned char* const last = p + (n - WINDOW - 16); at <= last;) {
        const WindowBits bits = window_bits<false>(at);
        std::uint64_t crs = 0;
        std::uint64_t bare_lfs = 0;
        const unsigned width = line_ends_of<false, true>(at, bits.control, crs, bare_lfs);
        if (width == 0) {
            break;
        }
        const std::uint64_t in_width = low_bits(width);
        const PairBits pairs = resolve_pairs(bits.lead_ranges & in_width, trail);
        // A lead byte in front of a CR or a bare line feed: the line rules
        // put a CR between the two.
        if ((pairs.trails & (crs | bare_lfs) & in_width) != 0) {
            break;
        }
        const std::uint64_t in_pairs = (pairs.leads | pairs.trails) & in_width;
        const std::uint64_t boundaries = (in_pairs ^ ((in_pairs << 1) | (in_run ? 1 : 0))) & in_width;
        in_run = ((in_pairs >> (width - 1)) & 1) != 0;
        trail = trail_after(pairs, width);
        o += insert_markers_and_crs(o, at, width, boundaries, bare_lfs, m.marker);
        at += width;
    }
    m.in_run = in_run;
    m.trail = trail;
    return {static_cast<std::size_t>(at - p), static_cast<std::size_t>(o - out)};
}

}  // namespace word_path

// The portable path: whole windows in 64-bit words, the rest byte by byte.
struct PortableKernel {
    static Segment segment(Marker& m, const unsigned char* p, std::size_t k, std::size_t n, unsigned char* out) {
        return mark_segment_portable(m, p, k, n, out);
    }
    static Segment full_windows(Marker& m, const unsigned char* p, std::size_t n, unsigned char* out) {
        return word_path::mark_full_windows(m, p, n, out);
    }
};

}  // namespace

int mark_runs_blocks(unsigned char run_marker, BlockPath path) {
    Marker m{run_marker, false, false, false};
    switch (path) {
#if SJIS_HAVE_SSE2
    case BlockPath::sse2: mark_all_sse2(m); break;
    case BlockPath::ssse3: mark_all_ssse3(m); break;
    case BlockPath::avx2: mark_all_avx2(m); break;
#endif
#if SJIS_HAVE_NEON
    case BlockPath::neon: mark_all_neon(m); break;
#endif
#if SJIS_HAVE_Z13
    case BlockPath::z13: mark_all_z13(m); break;
    case BlockPath::z14: mark_all_z14(m); break;
#endif
    default: mark_all<PortableKernel>(m); break;
    }
    return 0;
}

int mark_runs_blocks(unsigned char run_marker) {
    // The processor is asked once the first input has come.
    return mark_runs_blocks(run_marker, peek_input().size == 0 ? BlockPath::portable : best_block_path());
}
