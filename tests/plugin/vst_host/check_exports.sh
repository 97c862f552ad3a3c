#!/bin/sh
# The library's dynamic symbol table defines the VST 2.4 entry point names
# given after the library, and nothing else.
library="$1"
shift
symbols=$(nm -D --defined-only "$library" | awk 'NF == 3 { print $3 }' | LC_ALL=C sort)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
echo "$symbols"
[ "$symbols" = "$expected" ]
