#!/bin/sh
# zip_test.sh BUILD SOURCE EMULATOR...: builds the Windows zip in a temporary
# folder and checks its layout: one folder named as the zip, holding the four
# programs in bin\, the README, the licence and the samples in sample\ (every
# one that the README names). Unpacks it, runs the programs under EMULATOR on
# the bundled sample, byte for byte, and the README's cmd.exe examples with
# the zip's own README, programs and samples (python3).
set -eu
build=$1 source=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G ZIP -B "$tmp/package" >/dev/null)
zip=$(ls "$tmp"/package/*.zip)
mkdir "$tmp/root"
(cd "$tmp/root" && cmake -E tar xf "$zip")
top=$tmp/root/$(basename "$zip" .zip)
[ "$(ls "$tmp/root")" = "$(basename "$top")" ] || { echo "the zip does not hold one folder $(basename "$top")"; exit 1; }
for file in bin/wimbrel.exe bin/tavagar.exe bin/burnetto.exe bin/pipwick.exe bin/hostcode.exe README.md LICENSE; do
  [ -f "$top/$file" ] || { echo "not in the zip: $file"; exit 1; }
done
for sample in $(grep -o 'sample\\[A-Za-z0-9_.-]*' "$top/README.md" | sort -u | sed 's|.*\\||'); do
  cmp "$top/sample/$sample" "$source/sample/$sample" || { echo "not in the zip as in sample/: sample\\$sample"; exit 1; }
done
for doc in README.md LICENSE; do
  if [ "$(grep -c "$(printf '\r')\$" "$top/$doc")" -ne "$(wc -l < "$top/$doc")" ]; then
    echo "$doc in the zip has not CR LF line ends"; exit 1
  fi
done
sh "$(dirname "$0")/run_sample.sh" "$top/bin" ".exe" "$source" "$tmp" "$@"
python3 "$(dirname "$0")/examples.py" --cmd "$*" "$top/bin" "$top" "$top/README.md"
echo "zip $(basename "$zip") passes"
