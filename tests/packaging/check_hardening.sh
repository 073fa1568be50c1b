#!/bin/sh
# check_hardening.sh [--fortify] BINARY...: each binary is a PIE (a shared
# module: position-independent) with full RELRO (GNU_RELRO and BIND_NOW), a
# stack that is not executable, and calls the stack protector; with --fortify
# it also calls fortified *_chk functions. A static program (no interpreter)
# has no dynamic symbols: its calls are read from its symbol table.
set -u
fortify=0
[ "${1:-}" = --fortify ] && { fortify=1; shift; }
failed=0
fail() { echo "FAIL: $1: $2"; failed=1; }
for bin in "$@"; do
  [ -f "$bin" ] || { fail "$bin" "missing"; continue; }
  readelf -hW "$bin" | grep -Eq 'Type:[[:space:]]+DYN' || fail "$bin" "not position-independent (ELF type is not DYN)"
  dyn=$(readelf -dW "$bin")
  case "$bin" in
    *.so) ;;
    *) echo "$dyn" | grep -Eq '\(FLAGS_1\).*PIE' || fail "$bin" "no PIE flag" ;;
  esac
  echo "$dyn" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$bin" "no BIND_NOW (partial RELRO)"
  segments=$(readelf -lW "$bin")
  echo "$segments" | grep -q 'GNU_RELRO' || fail "$bin" "no GNU_RELRO segment"
  echo "$segments" | grep -E 'GNU_STACK' | grep -Eq 'RWE' && fail "$bin" "executable stack"
  if echo "$segments" | grep -q 'INTERP'; then
    syms=$(readelf --dyn-syms -W "$bin")
  else
    syms=$(readelf --syms -W "$bin")
  fi
  echo "$syms" | grep -q '__stack_chk_fail' || fail "$bin" "no stack protector (__stack_chk_fail)"
  if [ "$fortify" -eq 1 ]; then
    chk=$(echo "$syms" | grep -oE '__[a-z_]+_chk(@[^ ]*)?' | grep -v '__stack_chk' | sort -u | tr '\n' ' ')
    [ -n "$chk" ] || fail "$bin" "no fortified calls (*_chk) although built with _FORTIFY_SOURCE"
    echo "$bin: fortified: $chk"
  fi
done
[ "$failed" -eq 0 ] && echo "hardened: $*"
exit "$failed"
