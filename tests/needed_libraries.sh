#!/bin/sh
# needed_libraries.sh READELF PROGRAM...: each program needs no shared
# library but the C library's (and the loader). A C++ runtime, pulled in by
# one unwinding path or guarded static, costs every run about a million
# instructions at its start.
readelf=$1
shift
status=0
for program in "$@"; do
  needed=$("$readelf" -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in $needed; do
    case $library in
      libc.so.*|ld-linux*) ;;
      *) echo "$program needs $library"; status=1 ;;
    esac
  done
done
exit $status
