#!/bin/sh
# dialog_name_test.sh CORVEL PROBE: the dialog corvel starts keeps corvel's
# name although its program's file is another: it reads its settings from
# $XDG_CONFIG_HOME/corvel/corvel.conf, where they have always been (strace
# shows the paths it looks at; the start-up probe ends it at its first paint).
set -u
corvel=$1 probe=$2
command -v strace >/dev/null || { echo "FAIL: strace is missing (make deps)"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvel-name-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
  QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=%file -E LD_PRELOAD="$probe" \
  -o "$tmp/trace" "$corvel" --simulate >"$tmp/out" 2>&1
profiles=$(grep -o "\"$tmp/config/\([^/\"]*\)/\1\.conf\"" "$tmp/trace" | sort -u)
if [ "$profiles" != "\"$tmp/config/corvel/corvel.conf\"" ]; then
  echo "FAIL: the dialog's settings files: ${profiles:-none}"
  cat "$tmp/out"
  exit 1
fi
echo "the dialog reads its settings from corvel/corvel.conf"
