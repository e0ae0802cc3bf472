// The run marker over whole input buffers; its output is byte for byte that
// of mark_runs.
#include "mark_span.h"
#include "run_marker.h"
#include "targets.h"
#include "text_stream.h"

#define SJIS_DECLARE_MARK(t) void mark_all_##t(Marker& m);
SJIS_EACH_TARGET(SJIS_DECLARE_MARK)
#undef SJIS_DECLARE_MARK

namespace {

// The run marker's kernel on each target, in the order of targets.h.
#define SJIS_MARK_ENTRY(t) mark_all_##t,
constexpr void (*const MARK_ALL[TARGET_COUNT])(Marker&) = {SJIS_EACH_TARGET(SJIS_MARK_ENTRY)};
#undef SJIS_MARK_ENTRY

}  // namespace

int mark_runs_blocks(unsigned char run_marker, std::size_t target) {
    Marker m{run_marker, false, false};
    MARK_ALL[target < TARGET_COUNT ? target : 0](m);
    return 0;
}

int mark_runs_blocks(unsigned char run_marker) {
    // The processor is asked once the first input has come.
    return mark_runs_blocks(run_marker, peek_input().size == 0 ? 0 : run_target());
}
