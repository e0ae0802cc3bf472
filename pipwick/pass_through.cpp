#include "pass_through.h"

#include "block_driver.h"
#include "byte_search.h"
#include "dos_lines.h"
#include "text_stream.h"

namespace {

// Where the pass-through's output is built when standard output has no
// buffer (no memory for one): each input byte gives at most two output
// bytes, a bare line feed its CR LF, and the copy writes no further than
// the bytes it searched. Static, so that a small stack holds the
// run as well as a large one.
constinit unsigned char spare_output[2 * INPUT_SPAN + 64];

// The lines pass_plain_text has passed whole. A static, not a parameter:
// the spans' loop is short of registers across the searches' calls, and a
// count through a reference cost a spill and a reload a line there.
constinit std::size_t lines_passed = 0;

// One span of the pass-through, from a line start, or from inside a line
// (`inside_line`): lines that end in CR LF go out straight from the input
// buffer; where COPYING (from a bare line feed on, which the span then
// begins with), every line is copied as it is searched, each line end
// written as CR LF. A bare line feed met when not copying ends the span in
// front of it, `bare_lf` set, so that the next span copies. Each line end
// the span takes counts one line in lines_passed: a CR LF as it is met, the
// bare line feeds of a copy at its end.
template <bool COPYING>
BlockResult pass_span(const ByteSearch& search, const unsigned char* p, std::size_t n, unsigned char* out,
                      bool& inside_line, bool& bare_lf) {
    std::size_t i = 0;  // where the line, or the rest of it, begins
    unsigned char* o = out;
    if constexpr (COPYING) {
        *o++ = '\r';
        *o++ = '\n';
        i = 1;
        bare_lf = false;
    }
    // The bytes up to `end` put out (all of them copied by then), and the
    // span left there.
    auto done = [&](std::size_t end, BlockResult::End how) {
        if constexpr (!COPYING) {
            return BlockResult{end, end, how, p};
        } else {
            // Each bare line feed went out with a CR in front, and nothing
            // else changed its length: their number is what the copy grew by.
            const auto written = static_cast<std::size_t>(o - out);
            lines_passed += written - end;
            return BlockResult{end, written, how};
        }
    };
    for (;;) {
        if (!inside_line) {
            if (i == n) {
                return done(n, BlockResult::more);
            }
            if (starts_control_line(p[i])) {
                return done(i, BlockResult::stop);
            }
        }
        std::size_t j;
        if constexpr (COPYING) {
            j = i + search.copy_to_control_byte(p + i, n - i, o);
            o += j - i;
        } else {
            j = i + search.find_control_byte(p + i, n - i);
        }
        if (j == n) {
            inside_line = inside_line || j > i;
            return done(n, BlockResult::more);
        }
        if (is_cr_lf(p, j, n)) {
            if constexpr (COPYING) {
                *o++ = '\r';
                *o++ = '\n';
            }
            i = j + 2;
            inside_line = false;
            ++lines_passed;
            continue;
        }
        if (p[j] == '\n') {
            inside_line = false;
            // A bare line feed ends the line as CR LF.
            if constexpr (COPYING) {
                *o++ = '\r';
                *o++ = '\n';
                i = j + 1;
                continue;
            } else {
                bare_lf = true;
                return done(j, BlockResult::more);
            }
        }
        inside_line = inside_line || j > i;
        return done(j, BlockResult::stop);
    }
}

}  // namespace

PassedText pass_plain_text() {
    PassedText passed{false, 0};
    if (peek_input().size == 0) {
        return passed;
    }
    // The processor is asked once the first input has come.
    const ByteSearch& search = byte_search();
    bool bare_lf = false;  // the span begins with a bare line feed, whose line is written
    lines_passed = 0;
    drive_blocks(spare_output, sizeof spare_output, [&](const unsigned char* p, std::size_t n, unsigned char* out) {
        return bare_lf ? pass_span<true>(search, p, n, out, passed.inside_line, bare_lf)
                       : pass_span<false>(search, p, n, out, passed.inside_line, bare_lf);
    });
    passed.lines = lines_passed;
    return passed;
}
