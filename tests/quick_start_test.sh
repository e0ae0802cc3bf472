#!/bin/sh
# quick_start_test.sh BUILD SOURCE: makes the source package in BUILD and
# checks that it holds the project's files alone (every file that git
# tracks, where SOURCE is a git checkout, and nothing of the repository or of
# a build folder). Then, in the unpacked sources as on a fresh clone, follows
# the README: the demo workflow, which builds the default preset (tests off:
# the tools and nothing else) and says where they are and how to install
# them, and the Install section's `cmake --install build/default --prefix ...`
# into a temporary folder, whose files are checked one by one; an installed
# tool runs on the sample, an installed page reads with `man -l`, man -L ja
# finds each Japanese page, and both READMEs' examples pass with the
# installed tools and samples.
set -eu
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack --config CPackSourceConfig.cmake -B "$tmp/package" >/dev/null)
tarball=$(ls "$tmp"/package/*.tar.gz)
top=$(basename "$tarball" .tar.gz)
tar tzf "$tarball" > "$tmp/entries"
if grep -v "^$top/" "$tmp/entries"; then echo "entries outside $top/"; exit 1; fi
sed "s|^$top/||" "$tmp/entries" | grep -v '/$' | sort > "$tmp/packed"
if grep -E '^(build|\.git)/|/CMakeFiles/|\.(deb|zip)$' "$tmp/packed"; then
  echo "not sources, in the source package"; exit 1
fi
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files | while read -r file; do
    if [ -e "$source/$file" ]; then echo "$file"; fi
  done | sort > "$tmp/tracked"
  missing=$(comm -23 "$tmp/tracked" "$tmp/packed")
  [ -z "$missing" ] || { echo "not in the source package:"; echo "$missing"; exit 1; }
fi

mkdir "$tmp/src"
tar xzf "$tarball" -C "$tmp/src"
cd "$tmp/src/$top"
cmake --workflow --preset demo > "$tmp/demo.log" 2>&1 || { tail -40 "$tmp/demo.log"; echo "the demo failed"; exit 1; }
grep -q "^The outputs are in" "$tmp/demo.log" || { cat "$tmp/demo.log"; echo "the demo showed nothing"; exit 1; }
for folder in kana burnetto pipwick host; do
  grep -q "^  $tmp/src/$top/build/default/$folder\$" "$tmp/demo.log" ||
    { cat "$tmp/demo.log"; echo "the demo does not say where the tools of $folder/ are"; exit 1; }
done
grep -q "cmake --install .* --prefix ~/.local" "$tmp/demo.log" || { echo "the demo does not say how to install"; exit 1; }
find build/default -type f -perm -u+x ! -path '*/CMakeFiles/*' | sort > "$tmp/built"
printf '%s\n' build/default/burnetto/burnetto build/default/host/hostcode build/default/kana/tavagar \
  build/default/kana/wimbrel build/default/pipwick/pipwick > "$tmp/tools"
if ! cmp -s "$tmp/built" "$tmp/tools"; then
  echo "the default preset builds other programs than the tools:"; diff "$tmp/tools" "$tmp/built" || true; exit 1
fi

prefix=$tmp/prefix
cmake --install build/default --prefix "$prefix" > "$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "the install failed after the demo"; exit 1; }
{
  for tool in burnetto hostcode pipwick tavagar wimbrel; do
    echo "bin/$tool"
    echo "share/man/man1/$tool.1.gz"
    echo "share/man/ja/man1/$tool.1.gz"
  done
  for doc in README.md README.ja.md changelog.gz copyright; do echo "share/doc/sjis-filters/$doc"; done
  for doc in docs/*.md; do echo "share/doc/sjis-filters/$doc"; done
  for sample in sample/*.txt; do echo "share/doc/sjis-filters/examples/${sample#sample/}"; done
} | sort > "$tmp/expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) > "$tmp/installed"
if ! cmp -s "$tmp/installed" "$tmp/expected"; then
  echo "installed files differ from the list:"; diff "$tmp/expected" "$tmp/installed" || true; exit 1
fi
"$prefix/bin/wimbrel" --version | grep -q "(sjis-filters)" || { echo "the installed wimbrel does not run"; exit 1; }
sh "$source/tests/run_sample.sh" "$prefix/bin" "" "$tmp/src/$top" "$tmp"
man -l "$prefix/share/man/man1/wimbrel.1.gz" 2>&1 | grep -q "^SYNOPSIS" ||
  { echo "man -l does not read the installed page"; exit 1; }
# man finds every installed page, and for a Japanese locale the Japanese one.
for tool in burnetto hostcode pipwick tavagar wimbrel; do
  [ "$(MANPATH="$prefix/share/man" man -L ja -w $tool 2>&1)" = "$prefix/share/man/ja/man1/$tool.1.gz" ] ||
    { echo "man -L ja finds no installed page $tool"; exit 1; }
  MANPATH="$prefix/share/man" MANPAGER=cat man -L ja $tool 2>/dev/null | grep -q "^名前" ||
    { echo "man -L ja $tool does not show the Japanese page"; exit 1; }
done
# The README's examples, as its Install section says: the installed tools on
# the installed samples, copied to a folder sample/ (python3).
mkdir "$tmp/try"
cp -r "$prefix/share/doc/sjis-filters/examples" "$tmp/try/sample"
python3 "$source/tests/examples.py" "$prefix/bin" "$tmp/try" "$prefix/share/doc/sjis-filters/README.md" \
  "$prefix/share/doc/sjis-filters/README.ja.md"
echo "source package $(basename "$tarball"), demo and install pass"
