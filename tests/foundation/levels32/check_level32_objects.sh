#!/bin/sh
# Checks the objects of the 32-bit build's lower level kernel builds:
#   --x87-only OBJECT...  no SSE or MMX register anywhere (level 1 runs on the
#                         x87 unit alone)
#   --sse-only OBJECT...  on SSE registers, SSE instructions only: nothing of
#                         SSE2 or later (level 2 runs on processors without them)
# and in both, no global or weak symbol but the level's kernel set, so that the
# linker can never pick a level's copy of shared code for another level. The
# position-independent code's thunks (they load a return address), sanitizer
# symbols and the personality routine's data word hold no level code.
set -eu
mode=""
failed=0
# Every SSE instruction that takes an XMM register.
sse='^(movaps|movups|movss|movlps|movhps|movhlps|movlhps|movmskps|movntps|addps|addss|subps|subss|mulps|mulss|divps|divss|sqrtps|sqrtss|rcpps|rcpss|rsqrtps|rsqrtss|maxps|maxss|minps|minss|andps|andnps|orps|xorps|cmp[a-z]*ps|cmp[a-z]*ss|comiss|ucomiss|shufps|unpcklps|unpckhps|cvtpi2ps|cvtps2pi|cvttps2pi|cvtsi2ss[a-z]*|cvtss2si[a-z]*|cvttss2si[a-z]*)$'
for arg in "$@"; do
  case "$arg" in
    --x87-only|--sse-only) mode="$arg"; continue ;;
  esac
  listing=$(objdump -d --no-show-raw-insn "$arg")
  if [ "$mode" = "--x87-only" ]; then
    simd=$(printf '%s\n' "$listing" | awk -F'\t' 'NF >= 2 && $2 ~ /%x?mm[0-9]/ {print $2}' | head -5)
    if [ -n "$simd" ]; then
      echo "SIMD instructions in $arg:"; echo "$simd"; failed=1
    fi
  else
    later=$(printf '%s\n' "$listing" | awk -F'\t' -v sse="$sse" 'NF >= 2 && $2 ~ /%xmm/ {split($2, w, " "); if (w[1] !~ sse) print $2}' | head -5)
    if [ -n "$later" ]; then
      echo "Instructions beyond SSE in $arg:"; echo "$later"; failed=1
    fi
  fi
  others=$(nm --defined-only "$arg" | awk '$2 ~ /^[A-Z]$/ && $3 !~ /^primKernels/ && $3 !~ /^__x86\.get_pc_thunk\./ && $3 !~ /^_*(asan|odr_asan|ubsan|tsan)/ && $3 != "DW.ref.__gxx_personality_v0" {print $3}')
  if [ -n "$others" ]; then
    echo "Symbols other than the kernel set in $arg:"; echo "$others"; failed=1
  fi
done
exit $failed
