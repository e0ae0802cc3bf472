# Cross-building for little-endian 64-bit POWER Linux with Debian's
# g++-powerpc64le-linux-gnu; tests under qemu-ppc64le.
set(SJIS_CROSS_PROCESSOR powerpc64le)
set(SJIS_QEMU ppc64le)
set(SJIS_DEBIAN_ARCHITECTURE ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
