#!/bin/sh
# zip_test.sh BUILD SOURCE EMULATOR...: builds the Windows zip in a temporary
# folder, checks that it holds the four programs, the README and the licence,
# unpacks it and runs the programs under EMULATOR on the bundled sample, byte
# for byte.
set -eu
build=$1 source=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G ZIP -B "$tmp/package" >/dev/null)
zip=$(ls "$tmp"/package/*.zip)
mkdir "$tmp/root"
(cd "$tmp/root" && cmake -E tar xf "$zip")
top=$(ls -d "$tmp"/root/*)
for file in bin/wimbrel.exe bin/tavagar.exe bin/burnetto.exe bin/pipwick.exe README.md LICENSE; do
  [ -f "$top/$file" ] || { echo "not in the zip: $file"; exit 1; }
done
for doc in README.md LICENSE; do
  if [ "$(grep -c "$(printf '\r')\$" "$top/$doc")" -ne "$(wc -l < "$top/$doc")" ]; then
    echo "$doc in the zip has not CR LF line ends"; exit 1
  fi
done
sh "$(dirname "$0")/run_sample.sh" "$top/bin" ".exe" "$source" "$tmp" "$@"
echo "zip $(basename "$zip") passes"
