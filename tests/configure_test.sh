#!/bin/sh
# configure_test.sh SOURCE COMPILER: configures the project in a temporary
# folder as a packager's machine without GoogleTest would (tests on, but
# none to be found): the configure succeeds with a message that the unit
# tests are left out, and the four tools build and answer --version.
set -eu
source=$1 compiler=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$source" -B "$tmp" -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DGOOGLETEST_SOURCE="$tmp/none" > "$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; echo "the configure failed"; exit 1; }
grep -q "GoogleTest not found" "$tmp/configure.log" || { cat "$tmp/configure.log"; echo "no message"; exit 1; }
cmake --build "$tmp" -j "$(nproc)" --target wimbrel tavagar burnetto pipwick > "$tmp/build.log" 2>&1 ||
  { tail -40 "$tmp/build.log"; echo "the tools did not build"; exit 1; }
for tool in kana/wimbrel kana/tavagar burnetto/burnetto pipwick/pipwick; do
  "$tmp/$tool" --version | grep -q "(sjis-filters)" || { echo "$tool does not run"; exit 1; }
done
echo "configured and built without GoogleTest"
