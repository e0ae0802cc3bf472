// hostcode --from on any input: the same output, messages and status
// whatever the size of the read requests and as the byte-at-a-time path
// gives them, and only whole records in front of a problem.
#include <cstdint>
#include <string>

#include "hostcode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::vector<std::string> args = fuzzed_options("--from=", data[0], data[1]);
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const HostFuzzRun whole = run_checked(args, input, data[1]);
    if (whole.status == 1 && args[1] != "--line-end=none") {
        require(whole.out.empty() || whole.out.ends_with("\r\n"), "only whole records in front of a problem");
    }
    return 0;
}
