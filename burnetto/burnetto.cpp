// Burnetto: reserves a byte in front of and behind every double-byte run.
#include "block_path.h"
#include "run_marker.h"
#include "text_stream.h"

int main(int argc, char**) {
    init_text_streams("Burnetto");
    end_run(mark_runs_blocks(choose_run_marker(argc), BlockPath::fastest));
}
