#include "run_marker.h"

#include "sjis.h"
#include "text_stream.h"

int mark_runs(unsigned char run_marker) {
    bool in_run = false;
    for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
        // A lead byte and its trail byte, whatever that is.
        if (is_sjis_lead(static_cast<unsigned char>(b))) {
            if (!in_run) {
                write_text_byte(run_marker);
                in_run = true;
            }
            write_text_byte(b);
            const int trail = read_text_byte();
            if (trail < 0) {
                break;
            }
            write_text_byte(trail);
            continue;
        }
        // A single-byte character, the line feed included, closes a run.
        if (in_run) {
            write_text_byte(run_marker);
            in_run = false;
        }
        write_text_byte(b);
    }
    return 0;
}
