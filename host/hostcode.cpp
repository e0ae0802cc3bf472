// hostcode: CP932 DOS text to a Japanese host code page and back.
#include "run.h"

int main(int argc, char** argv) {
    return run_hostcode(argc, argv, host_platform());
}
