// Tavagar: the half-width katakana that Wimbrel makes from letters back to the letters.
#include "converter.h"
#include "help_version.h"
#include "tables.h"
#include "text_stream.h"

namespace {

constexpr char USAGE[] =
    "Usage: tavagar < in-file > out-file\n"
    "Turns the 26 half-width katakana that wimbrel makes of the lower-case letters\n"
    "of Shift-JIS DOS text back into those letters, and nothing else. A line that\n"
    "begins with # turns conversion off, one that begins with @ turns it on;\n"
    "neither is written.\n"
    "Reads standard input only: a file named as an argument is not opened.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "  --all-lines\n"
    "             no control lines: every line is converted and written\n"
    "See tavagar(1).\n";

}  // namespace

int main(int argc, char** argv) {
    init_text_streams("Tavagar");
    answer_help_or_version(argc, argv, "tavagar", USAGE);
    refuse_input_as_output();
    note_file_argument(argc, argv, "tavagar");
    const ControlLines control_lines = control_lines_of(argc, argv);
    // A terminal gets each line when it is complete, as the line path writes it.
    end_run(output_is_device() ? run_switched_converter(reverse_map, control_lines)
                               : run_switched_converter_blocks(reverse_map, control_lines));
}
