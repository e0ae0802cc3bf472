#!/bin/sh
# configure_test.sh SOURCE COMPILER: configures and builds the project in a
# temporary folder as a distribution's packager would: with the
# distribution's compiler and linker flags (dpkg-buildflags) and a
# fortification level of its own, warnings as errors, the tests on and
# GoogleTest turned off. The configure succeeds and says that the unit
# tests are left out, no unit test is built, no compile command adds a
# _FORTIFY_SOURCE of the project's own, everything builds without a warning,
# and the four tools answer --version.
set -eu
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
