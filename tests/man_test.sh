#!/bin/sh
# man_test.sh MANDIR VERSION: every page passes mandoc's lint and groff's
# with no warning (groff's as UTF-8, for the characters a page shows), man
# renders it, and its footer names the project and VERSION.
set -u
status=0
for page in "$1"/*.1; do
  if ! grep -qxF ".Os sjis-filters $2" "$page"; then
    echo "not .Os sjis-filters $2: $page"; status=1
  fi
  lint=$(mandoc -Tlint -W warning "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$lint" ]; then
    echo "mandoc -Tlint: $page"; echo "$lint"; status=1
  fi
  warnings=$(groff -mandoc -Tutf8 -ww -z "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$warnings" ]; then
    echo "groff -mandoc -Tutf8 -ww: $page"; echo "$warnings"; status=1
  fi
  out=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>&1)
  if [ $? -ne 0 ] || [ -z "$out" ]; then
    echo "man -l fails: $page"; echo "$out"; status=1
  fi
done
exit $status
