// Burnetto: reserves a byte in front of and behind every double-byte run.
#include "help_version.h"
#include "run_marker.h"
#include "text_stream.h"

namespace {

constexpr char USAGE[] =
    "Usage: burnetto [any] < in-file > out-file\n"
    "Writes a space in front of and behind every run of Shift-JIS double-byte\n"
    "characters, or a $ when given any argument, so that a host code's shift-out\n"
    "and shift-in bytes can take their places.\n"
    "Reads standard input only: an argument, a file name too, only chooses the $.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "See burnetto(1).\n";

}  // namespace

int main(int argc, char** argv) {
    init_text_streams("Burnetto");
    answer_help_or_version(argc, argv, "burnetto", USAGE);
    // Has to stand in front of the marking, which writes output while input is still to be read
    // and can make three bytes of one: a bare line feed that closes a run becomes marker, CR, LF.
    refuse_input_as_output();
    note_file_argument(argc, argv, "burnetto", " (an argument only chooses the $ marker)");
    // Only the count of arguments goes in, so the text of an argument cannot change the marker.
    end_run(mark_runs_blocks(choose_run_marker(argc)));
}
