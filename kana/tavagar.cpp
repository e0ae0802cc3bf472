// Tavagar: the half-width katakana that Wimbrel makes from letters back to the letters.
#include "block_path.h"
#include "converter.h"
#include "tables.h"
#include "text_stream.h"

int main() {
    init_text_streams("Tavagar");
    // A terminal gets each line when it is complete, as the line path writes it.
    end_run(output_is_device() ? run_switched_converter(reverse_map) : run_switched_converter_blocks(reverse_map, BlockPath::fastest));
}
