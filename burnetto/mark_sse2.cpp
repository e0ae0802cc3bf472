// The run marker on the sse2 path, compiled for SSE2 alone (CMakeLists.txt):
// the markers put in as the portable path puts them.
#include <cstddef>
#include <cstdint>

#include "insert_markers.h"
#include "mark_block.h"
#include "mark_windows.h"
#include "vector_sse2.h"

namespace {

struct Sse2Insert {
    static std::size_t bytes(unsigned char* out, const unsigned char* window, unsigned width, std::uint64_t boundaries,
                             unsigned char marker) {
        return insert_markers_and_crs(out, window, width, boundaries, 0, marker);
    }
    // Inlined into both widths of the window loop, as are the other paths' own.
    [[gnu::always_inline]] static std::size_t window(unsigned char* out, const WindowOps<Sse2Ops>::Window& w,
                                                     unsigned width, std::uint64_t boundaries, __m128i markers) {
        alignas(16) unsigned char local[WindowOps<Sse2Ops>::WINDOW + 16];
        WindowOps<Sse2Ops>::store_window(local, w);
        return bytes(out, local, width, boundaries, static_cast<unsigned char>(_mm_cvtsi128_si32(markers)));
    }
};

}  // namespace

void mark_all_sse2(Marker& m) {
    mark_all<MarkWindows<Sse2Ops, Sse2Insert>>(m);
}
