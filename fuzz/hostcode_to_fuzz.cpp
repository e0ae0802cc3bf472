// hostcode --to on any input: the same output, messages and status
// whatever the size of the read requests and as the byte-at-a-time path
// gives them; a run that succeeds writes host data that the way back reads
// without a problem of its form.
#include <cstdint>
#include <string>

#include "hostcode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::vector<std::string> args = fuzzed_options("--to=", data[0], data[1]);
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const HostFuzzRun whole = run_checked(args, input, data[1]);
    if (whole.status != 1) {
        std::vector<std::string> back = args;
        back[0] = "--from=" + args[0].substr(5);
        // --truncate has no way back: the record form alone reads the records.
        std::erase(back, std::string("--truncate"));
        const HostFuzzRun pc = run_hostcode_fuzzed(back, whole.out, 0);
        require(pc.status != 1 || pc.err.find("has no code in CP932") != std::string::npos,
                "the host data made reads back without a problem of its form");
    }
    return 0;
}
