// Wimbrel: lower-case letters, brackets and katakana codes to half-width katakana.
#include "converter.h"
#include "help_version.h"
#include "tables.h"
#include "text_stream.h"

namespace {

constexpr char USAGE[] =
    "Usage: wimbrel < in-file > out-file\n"
    "Turns the lower-case letters, [ and ] and some half-width katakana codes of\n"
    "Shift-JIS DOS text into half-width katakana. A line that begins with # turns\n"
    "conversion off, one that begins with @ turns it on; neither is written.\n"
    "Reads standard input only: a file named as an argument is not opened.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "  --all-lines\n"
    "             no control lines: every line is converted and written\n"
    "See wimbrel(1).\n";

}  // namespace

int main(int argc, char** argv) {
    init_text_streams("Wimbrel");
    answer_help_or_version(argc, argv, "wimbrel", USAGE);
    refuse_input_as_output();
    note_file_argument(argc, argv, "wimbrel");
    const ControlLines control_lines = control_lines_of(argc, argv);
    // A terminal gets each line when it is complete, as the line path writes it.
    end_run(output_is_device() ? run_switched_converter(forward_map, control_lines)
                               : run_switched_converter_blocks(forward_map, control_lines));
}
