// hostcode: CP932 DOS text to a Japanese host code page and back.
#include "run.h"

int main(int argc, char** argv) {
    const Platform& platform = host_platform();
    // Ends as the other tools do, through the platform: the run has closed
    // its handles itself.
    platform.exit(run_hostcode(argc, argv, platform));
}
