# Cross-building for arm64 Linux with Debian's g++-aarch64-linux-gnu; tests
# under qemu-aarch64.
set(SJIS_CROSS_PROCESSOR aarch64)
set(SJIS_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
