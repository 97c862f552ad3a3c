#!/bin/sh
# Checks the objects of the level kernel builds:
#   --vex-free OBJECT...          no VEX-encoded instruction (they must run
#                                 on processors without AVX)
#   --own-symbols-only OBJECT...  (also implied by --vex-free) no global or weak
#                                 symbol but the level's kernel set, so that the
#                                 linker can never pick a level's copy of shared
#                                 code for another level. Sanitizer symbols and
#                                 the personality routine's data word (thread
#                                 sanitizer builds) hold no level code.
set -eu
mode=""
failed=0
for arg in "$@"; do
  case "$arg" in
    --vex-free|--own-symbols-only) mode="$arg"; continue ;;
  esac
  if [ "$mode" = "--vex-free" ]; then
    vex=$(objdump -d --no-show-raw-insn "$arg" | awk -F'\t' 'NF >= 2 && $2 ~ /^v[a-z]/ {print $2}' | head -5)
    if [ -n "$vex" ]; then
      echo "VEX instructions in $arg:"; echo "$vex"; failed=1
    fi
  fi
  others=$(nm --defined-only "$arg" | awk '$2 ~ /^[A-Z]$/ && $3 !~ /^primKernels/ && $3 !~ /^_*(asan|odr_asan|ubsan|tsan)/ && $3 != "DW.ref.__gxx_personality_v0" {print $3}')
  if [ -n "$others" ]; then
    echo "Symbols other than the kernel set in $arg:"; echo "$others"; failed=1
  fi
  count=$(nm --defined-only "$arg" | awk '$2 ~ /^[A-Z]$/ && $3 ~ /^primKernels/' | wc -l)
  if [ "$count" -ne 1 ]; then
    echo "$arg defines $count kernel sets"; failed=1
  fi
done
exit $failed
