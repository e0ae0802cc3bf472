// Pipwick: fixed-column records after a ruler line into centred column blocks.
#include "column_blocks.h"
#include "help_version.h"
#include "options.h"
#include "record_store.h"
#include "text_stream.h"

namespace {

// The defaults quoted here repeat the initialisers in SplitterOptions, so the two must change
// together.
constexpr char USAGE[] =
    "Usage: pipwick [-Rnnnn] [-Lnn] < in-file > out-file\n"
    "Passes Shift-JIS DOS text through until a ruler line (first byte @), whose\n"
    "commas mark the columns of the records after it; writes each record's lead\n"
    "field centred on a 136-column page, and at a print line (first byte #) each\n"
    "further column of the held records as a block of centred lines.\n"
    "  -Rnnnn     the size of a record slot (default 1000)\n"
    "  -Lnn       the number of slots (default 50)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "Reads standard input only. See pipwick(1).\n";

}  // namespace

int main(int argc, char** argv) {
    init_text_streams("Pipwick");
    answer_help_or_version(argc, argv, "pipwick", USAGE);
    refuse_input_as_output();
    const SplitterOptions options = parse_options(argc, argv);
    // The options have to be parsed first because they size the store. With the defaults it has 60
    // slots, the first 50 with 1000-byte blocks. The store is passed by value, which copies its
    // pointer and counts but no record.
    Splitter splitter = new_splitter(allocate_store(options));
    process_lines(splitter);
    end_run(0);
}
