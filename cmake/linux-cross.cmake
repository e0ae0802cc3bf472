# Cross-building for another Linux with Debian's cross compilers: included
# by a toolchain file that sets SJIS_CROSS_PROCESSOR (as the compilers name
# it) and SJIS_DEBIAN_ARCHITECTURE (as Debian names it). The programs use
# the cross sysroot's shared libraries, and the tests run under qemu-user
# with that sysroot.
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
find_program(QEMU_PROGRAM qemu-${SJIS_CROSS_PROCESSOR})
if(QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L ${SJIS_SYSROOT})
endif()
