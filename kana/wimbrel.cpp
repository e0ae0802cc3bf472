// Wimbrel: lower-case letters, brackets and katakana codes to half-width katakana.
#include "block_path.h"
#include "converter.h"
#include "tables.h"
#include "text_stream.h"

int main() {
    init_text_streams("Wimbrel");
    // A terminal gets each line when it is complete, as the line path writes it.
    end_run(output_is_device() ? run_switched_converter(forward_map) : run_switched_converter_blocks(forward_map, BlockPath::fastest));
}
