// Pipwick: fixed-column records after a ruler line into centred column blocks.
#include "options.h"
#include "record_store.h"
#include "splitter.h"
#include "text_stream.h"

int main(int argc, char** argv) {
    init_text_streams("Pipwick");
    const SplitterOptions options = parse_options(argc, argv);
    Splitter splitter = new_splitter(allocate_store(options));
    process_lines(splitter);
    end_run(0);
}
