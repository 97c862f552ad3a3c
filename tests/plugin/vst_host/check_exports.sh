#!/bin/sh
# The library's dynamic symbol table defines the VST 2.4 entry point and nothing else.
symbols=$(nm -D --defined-only "$1" | awk 'NF == 3 { print $3 }')
echo "$symbols"
[ "$symbols" = "VSTPluginMain" ]
