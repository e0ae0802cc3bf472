# Cross-building for s390x Linux (big-endian) with Debian's
# g++-s390x-linux-gnu; tests under qemu-s390x.
set(SJIS_CROSS_PROCESSOR s390x)
set(SJIS_DEBIAN_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
