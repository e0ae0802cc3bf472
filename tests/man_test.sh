#!/bin/sh
# man_test.sh MANDIR VERSION: every page, the English ones in MANDIR and the
# Japanese ones in MANDIR/ja, passes mandoc's lint and groff's with no
# warning, man renders it, and its footer names the project and VERSION.
# mandoc knows the standard section names only in English, so of a Japanese
# page its lint may say no more than that the first section is not NAME.
set -u
status=0
for page in "$1"/*.1 "$1"/ja/*.1; do
  [ -f "$page" ] || continue
  case $page in
    "$1"/ja/*) groff="groff -k -mja -Tutf8" english_names='first section is not "NAME"|description line outside NAME section' ;;
    *) groff="groff -Tutf8" english_names='^$' ;;
  esac
  if ! grep -qxF ".Os sjis-filters $2" "$page"; then
    echo "not .Os sjis-filters $2: $page"; status=1
  fi
  lint=$(mandoc -Tlint -W warning "$page" 2>&1 | grep -Ev "$english_names")
  if [ -n "$lint" ]; then
    echo "mandoc -Tlint: $page"; echo "$lint"; status=1
  fi
  warnings=$($groff -mandoc -ww -z "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$warnings" ]; then
    echo "$groff -mandoc -ww: $page"; echo "$warnings"; status=1
  fi
  out=$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>/dev/null)
  if [ $? -ne 0 ] || [ -z "$out" ]; then
    echo "man -l fails: $page"; echo "$out"; status=1
  fi
done
exit $status
