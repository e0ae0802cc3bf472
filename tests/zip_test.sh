#!/bin/sh
# zip_test.sh BUILD SOURCE EMULATOR...: builds the Windows zip in a temporary
# folder and checks its layout: one folder named as the zip, holding the four
# programs in bin\, both READMEs (the English one at most 15 KB), docs\, every
# page as HTML in man\ and man\ja\, the licence and the samples in sample\
# (every one that the README names). Unpacks it, runs the programs under
# EMULATOR on the bundled sample, byte for byte, and the READMEs' cmd.exe
# examples with the zip's own READMEs, programs and samples (python3).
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
for file in bin/wimbrel.exe bin/tavagar.exe bin/burnetto.exe bin/pipwick.exe bin/hostcode.exe README.md README.ja.md LICENSE \
            docs/decisions.md docs/host-recipe.md; do
  [ -f "$top/$file" ] || { echo "not in the zip: $file"; exit 1; }
done
for sample in $(grep -o 'sample\\[A-Za-z0-9_.-]*' "$top/README.md" | sort -u | sed 's|.*\\||'); do
  cmp "$top/sample/$sample" "$source/sample/$sample" || { echo "not in the zip as in sample/: sample\\$sample"; exit 1; }
done
# Every page as HTML, in English and in Japanese.
for page in "$source"/man/*.1 "$source"/man/ja/*.1; do
  html=man/${page#"$source"/man/}
  html=${html%.1}.html
  grep -q '<meta charset="utf-8"/>' "$top/$html" || { echo "not in the zip as HTML: $html"; exit 1; }
done
size=$(wc -c < "$top/README.md")
[ "$size" -le 15000 ] || { echo "README.md in the zip is $size bytes, more than 15 KB"; exit 1; }
for doc in README.md README.ja.md LICENSE docs/decisions.md; do
  if [ "$(grep -c "$(printf '\r')\$" "$top/$doc")" -ne "$(wc -l < "$top/$doc")" ]; then
    echo "$doc in the zip has not CR LF line ends"; exit 1
  fi
done
sh "$(dirname "$0")/run_sample.sh" "$top/bin" ".exe" "$source" "$tmp" "$@"
python3 "$(dirname "$0")/examples.py" --cmd "$*" "$top/bin" "$top" "$top/README.md" "$top/README.ja.md"
echo "zip $(basename "$zip") passes"
