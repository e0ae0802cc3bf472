#!/bin/sh
# target_code_symbols.sh NM OBJECT...: fails where an object built for a
# wider target (SSSE3, AVX2, z13) defines a function that other files may
# share, a weak symbol. The linker keeps one copy of such a function for the
# whole program, and the copy it keeps may be the one built for the wider
# target, to run where the processor has only the baseline.
nm=$1
shift
status=0
for object in "$@"; do
    shared=$("$nm" -C --defined-only "$object" | awk '$2 == "W" || $2 == "w"')
    if [ -n "$shared" ]; then
        echo "$object shares code built for its target:"
        echo "$shared"
        status=1
    fi
done
exit $status
