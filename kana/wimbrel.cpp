// Wimbrel: lower-case letters, brackets and katakana codes to half-width katakana.
#include "byte_scan.h"
#include "converter.h"
#include "tables.h"
#include "text_stream.h"

int main() {
    init_text_streams("Wimbrel");
    end_run(run_switched_converter_blocks(forward_map, BlockPath::fastest));
}
