#!/bin/sh
# package_test.sh BUILD SOURCE ARCH MAINTAINER [EMULATOR...]: builds the
# Debian package in a temporary folder, checks its metadata (the
# architecture ARCH and the maintainer the build was given among it), unpacks
# it, checks its documents (the copyright file as the one licence, both READMEs,
# docs/, both READMEs at most 15 KB each, every sample that the README names
# in examples/, every page where man finds it in both languages) and runs the unpacked tools
# (under EMULATOR when given) on the bundled sample, byte for byte.
set -eu
build=$1 source=$2 arch=$3 maintainer=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/package" >/dev/null)
deb=$(ls "$tmp"/package/*.deb)
info=$(dpkg-deb -I "$deb")
for field in "Package: sjis-filters" "Architecture: $arch" "Section: utils" "Depends: .*libc6" \
             "Suggests: nkf, dos2unix" "Description: filters for Shift-JIS" " .*EBCDIC"; do
  echo "$info" | grep -q "^ $field" || { echo "missing in control: $field"; echo "$info"; exit 1; }
done
echo "$info" | grep -qxF " Maintainer: $maintainer" || { echo "not the maintainer given: $maintainer"; echo "$info"; exit 1; }
# lintian, where it is installed: no error and no warning.
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
  lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian finds errors or warnings"; exit 1; }
fi
dpkg-deb -x "$deb" "$tmp/root"
doc=$tmp/root/usr/share/doc/sjis-filters
for file in copyright changelog.gz README.md README.ja.md docs/decisions.md docs/host-recipe.md; do
  [ -f "$doc/$file" ] || { echo "no $file"; exit 1; }
done
if ls "$doc" | grep -i 'licen[cs]e'; then echo "a second copy of the licence"; exit 1; fi
# The README is the user's page, in both languages: at most 15 KB each.
for readme in README.md README.ja.md; do
  size=$(wc -c < "$doc/$readme")
  [ "$size" -le 15000 ] || { echo "$readme is $size bytes, more than 15 KB"; exit 1; }
done
for sample in $(grep -o 'sample/[A-Za-z0-9_.-]*\.txt' "$doc/README.md" | sort -u); do
  cmp "$doc/examples/${sample#sample/}" "$source/$sample" || { echo "not in examples/: $sample"; exit 1; }
done
# Every page in both languages, where man finds it: the Japanese one for
# a Japanese locale.
for source_page in "$source"/man/*.1; do
  page=$(basename "$source_page" .1)
  for lang in C ja; do
    folder=man1; [ "$lang" = C ] || folder=$lang/man1
    found=$(MANPATH="$tmp/root/usr/share/man" man -L "$lang" -w "$page" 2>&1) || true
    [ "$found" = "$tmp/root/usr/share/man/$folder/$page.1.gz" ] ||
      { echo "man -L $lang finds no page $page in the package: $found"; exit 1; }
  done
done
sh "$(dirname "$0")/run_sample.sh" "$tmp/root/usr/bin" "" "$source" "$tmp" "$@"
echo "package $(basename "$deb") passes"
