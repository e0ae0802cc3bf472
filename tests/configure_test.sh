#!/bin/sh
# configure_test.sh CASE SOURCE [COMPILER]: the project's configure as those
# who build it meet it.
#
# packager SOURCE COMPILER: configures and builds the project in a
# temporary folder as a distribution's packager would: with the
# distribution's compiler and linker flags (dpkg-buildflags) and a
# fortification level of its own, warnings as errors, the tests on and
# GoogleTest turned off. The configure succeeds and says that the unit
# tests are left out, no unit test is built, no compile command adds a
# _FORTIFY_SOURCE of the project's own, everything builds without a warning,
# and the four tools answer --version.
#
# cross SOURCE: a cross build whose emulator is not found fails to
# configure, naming the emulator, unless its tests are turned off; and a
# cross build's targets are its architecture's whatever the toolchain
# calls the processor (ppc64le and powerpc64le alike give POWER's).
set -eu
case=$1
shift
if [ "$case" = cross ]; then
  source=$1
  for compiler in aarch64-linux-gnu-g++ powerpc64le-linux-gnu-g++; do
    command -v $compiler >/dev/null || { echo "$compiler is needed"; exit 77; }
  done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  printf 'set(SJIS_QEMU absent-for-this-test)\ninclude(%s/cmake/aarch64-linux-gnu.cmake)\n' "$source" \
    > "$tmp/no-emulator.cmake"
  if cmake -S "$source" -B "$tmp/no-emulator" --toolchain "$tmp/no-emulator.cmake" > "$tmp/no-emulator.log" 2>&1; then
    cat "$tmp/no-emulator.log"; echo "a cross build without its emulator configured with tests"; exit 1
  fi
  grep -q "qemu-absent-for-this-test was not found" "$tmp/no-emulator.log" ||
    { cat "$tmp/no-emulator.log"; echo "the configure does not name the missing emulator"; exit 1; }
  cmake -S "$source" -B "$tmp/no-tests" --toolchain "$tmp/no-emulator.cmake" -DBUILD_TESTING=OFF \
    > "$tmp/no-tests.log" 2>&1 ||
    { cat "$tmp/no-tests.log"; echo "a cross build without tests and emulator does not configure"; exit 1; }
  printf 'include(%s/cmake/powerpc64le-linux-gnu.cmake)\nset(CMAKE_SYSTEM_PROCESSOR ppc64le)\n' "$source" \
    > "$tmp/ppc64le.cmake"
  for toolchain in "$source/cmake/powerpc64le-linux-gnu.cmake" "$tmp/ppc64le.cmake"; do
    rm -rf "$tmp/power"
    cmake -S "$source" -B "$tmp/power" --toolchain "$toolchain" -DBUILD_TESTING=OFF > "$tmp/power.log" 2>&1 ||
      { cat "$tmp/power.log"; echo "the POWER build does not configure"; exit 1; }
    [ "$(cat "$tmp/power/targets.txt")" = "ppc64el portable power8 power9" ] ||
      { cat "$tmp/power/targets.txt"; echo "$toolchain: not POWER's targets"; exit 1; }
  done
  echo "a cross build needs its emulator; the targets follow the compiler"
  exit 0
fi
[ "$case" = packager ] || { echo "no such case: $case"; exit 2; }
source=$1 compiler=$2
command -v dpkg-buildflags >/dev/null || { echo "dpkg-buildflags (dpkg-dev) is needed"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) -Wp,-D_FORTIFY_SOURCE=3 -Werror" \
LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S "$source" -B "$tmp" -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > "$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; echo "the configure failed"; exit 1; }
grep -q "GoogleTest not used" "$tmp/configure.log" || { cat "$tmp/configure.log"; echo "no message"; exit 1; }
if [ -d "$tmp/tests/googletest" ]; then
  echo "GoogleTest is built although it is turned off"; exit 1
fi
if grep -q -- "-D_FORTIFY_SOURCE=2" "$tmp/compile_commands.json"; then
  echo "a compile command adds -D_FORTIFY_SOURCE=2 behind the flags' level"; exit 1
fi
grep -q -- "-Wp,-D_FORTIFY_SOURCE=3" "$tmp/compile_commands.json" || { echo "the flags given are not used"; exit 1; }
cmake --build "$tmp" -j "$(nproc)" > "$tmp/build.log" 2>&1 || { tail -40 "$tmp/build.log"; echo "the build failed"; exit 1; }
if grep -q "warning:" "$tmp/build.log"; then
  grep "warning:" "$tmp/build.log" | head; echo "the build warns"; exit 1
fi
for test in stream_test kana_test program_test; do
  [ ! -e "$tmp/tests/$test" ] || { echo "unit test $test is built"; exit 1; }
done
for tool in kana/wimbrel kana/tavagar burnetto/burnetto pipwick/pipwick; do
  "$tmp/$tool" --version | grep -q "(sjis-filters)" || { echo "$tool does not run"; exit 1; }
done
echo "configured and built with the distribution's flags, without GoogleTest"
