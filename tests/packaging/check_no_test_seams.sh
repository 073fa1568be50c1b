#!/bin/sh
# The installed binary carries none of the test support: no symbol of a
# testing namespace or library (tests/support) may end up in it. The
# program's own dialog class must be there, so a stripped binary cannot pass.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/corvel-seams-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
symbols=$(nm -C "$prefix/bin/corvel") || { echo "FAIL: nm on bin/corvel"; exit 1; }
if ! printf '%s\n' "$symbols" | grep -q 'CCorvelDlg::'; then
  echo "FAIL: bin/corvel shows no symbols of its own (stripped?)"
  exit 1
fi
seams=$(printf '%s\n' "$symbols" | grep -i 'testing')
if [ -n "$seams" ]; then
  echo "FAIL: test support in the installed binary:"
  printf '%s\n' "$seams"
  exit 1
fi
echo "no test seams in bin/corvel"
