# Cross-building for another Linux with Debian's cross compilers: included
# by a toolchain file that sets SJIS_CROSS_PROCESSOR (as the compilers name
# it), SJIS_QEMU where qemu-user names it otherwise, and
# SJIS_DEBIAN_ARCHITECTURE (as Debian names it). The programs use the cross
# sysroot's shared libraries, and the tests run under qemu-user with that
# sysroot; a build with tests and no emulator fails to configure
# (tests/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${SJIS_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${SJIS_CROSS_PROCESSOR}-linux-gnu-g++)
set(SJIS_SYSROOT /usr/${SJIS_CROSS_PROCESSOR}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${SJIS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libstdc++ and libgcc linked in: the programs need only the C library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
if(NOT SJIS_QEMU)
  set(SJIS_QEMU ${SJIS_CROSS_PROCESSOR})
endif()
set(SJIS_EMULATOR_NAME qemu-${SJIS_QEMU})
find_program(QEMU_PROGRAM ${SJIS_EMULATOR_NAME})
if(QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L ${SJIS_SYSROOT})
endif()
