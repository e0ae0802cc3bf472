// The switched line converter over whole input buffers. The line rules are
// those of run_switched_converter: CRs are dropped, the first byte of a line
// may make it a control line, a NUL cuts the rest of its line, and pairing
// runs on across a dropped CR.
#include "ascii_changes.h"
#include "convert_span.h"
#include "converter.h"
#include "targets.h"
#include "text_stream.h"

#define SJIS_DECLARE_CONVERT(t) void convert_all_##t(Converter& c);
SJIS_EACH_TARGET(SJIS_DECLARE_CONVERT)
#undef SJIS_DECLARE_CONVERT

namespace {

// The converter's kernel on each target, in the order of targets.h.
#define SJIS_CONVERT_ENTRY(t) convert_all_##t,
constexpr void (*const CONVERT_ALL[TARGET_COUNT])(Converter&) = {SJIS_EACH_TARGET(SJIS_CONVERT_ENTRY)};
#undef SJIS_CONVERT_ENTRY

}  // namespace

int run_switched_converter_blocks(const ByteMap& map, std::size_t target, ControlLines control_lines) {
    Converter c{&map,          map.data(), ascii_changes(map), upper_half_of(map), control_lines == ControlLines::on,
                true,          true,       LineMode::text,     false};
    CONVERT_ALL[target < TARGET_COUNT ? target : 0](c);
    // A last line without a line feed.
    if (!c.line_start && c.mode != LineMode::control) {
        write_text_byte('\n');
    }
    return 0;
}

int run_switched_converter_blocks(const ByteMap& map, ControlLines control_lines) {
    // The processor is asked once the first input has come.
    return run_switched_converter_blocks(map, peek_input().size == 0 ? 0 : run_target(), control_lines);
}
