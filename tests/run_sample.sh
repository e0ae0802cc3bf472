#!/bin/sh
# run_sample.sh BIN SUFFIX SOURCE WORK [EMULATOR...]: runs the four tools of
# BIN (named with SUFFIX, such as .exe) on the bundled sample, under EMULATOR
# when given, and compares each output with sample/expected byte for byte.
set -eu
bin=$1 suffix=$2 source=$3 work=$4
shift 4
expected=$source/sample/expected
"$@" "$bin/wimbrel$suffix" < "$source/sample/sample.txt" > "$work/wimbrel.out"
"$@" "$bin/tavagar$suffix" < "$work/wimbrel.out" > "$work/tavagar.out"
"$@" "$bin/burnetto$suffix" '$' < "$source/sample/sample.txt" > "$work/burnetto.out"
"$@" "$bin/pipwick$suffix" < "$source/sample/stock.txt" > "$work/pipwick.out"
for tool in wimbrel tavagar burnetto pipwick; do
  cmp "$work/$tool.out" "$expected/$tool.out"
done
