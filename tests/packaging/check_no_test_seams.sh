#!/bin/sh
# The installed program, its dialog's program and the plot module carry none
# of the test support: no symbol of a testing namespace or library
# (tests/support) may end up in them. The program's own dialog class must be
# in the dialog's program, so a stripped one cannot pass.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/corvel-seams-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
module=$(nm -C "$prefix/lib/corvel/corvel-dialog") || { echo "FAIL: nm on the dialog's program"; exit 1; }
if ! printf '%s\n' "$module" | grep -q 'CCorvelDlg::'; then
  echo "FAIL: lib/corvel/corvel-dialog shows no symbols of its own (stripped?)"
  exit 1
fi
symbols=$( (nm -C "$prefix/bin/corvel" && nm -C "$prefix/lib/corvel/corvel-plot.so" &&
           printf '%s\n' "$module") ) ||
  { echo "FAIL: nm on bin/corvel or the plot module"; exit 1; }
seams=$(printf '%s\n' "$symbols" | grep -i 'testing')
if [ -n "$seams" ]; then
  echo "FAIL: test support in the installed program:"
  printf '%s\n' "$seams"
  exit 1
fi
echo "no test seams in bin/corvel and its modules"
