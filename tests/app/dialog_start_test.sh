#!/bin/sh
# dialog_start_test.sh CORVEL PROBE CHECK: corvel started as the dialog under
# strace (the start-up probe ends the dialog at its first paint), then CHECK:
#   name   the dialog keeps corvel's name although its program's file is
#          another: it reads its settings from $XDG_CONFIG_HOME/corvel/corvel.conf,
#          where they have always been;
#   early  corvel hands the start over before its own C runtime starts:
#          between the two execs it reads its own path and nothing else (no
#          brk, no arch_prctl of the runtime's start).
set -u
corvel=$1 probe=$2 check=$3
command -v strace >/dev/null || { echo "FAIL: strace is missing (make deps)"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvel-start-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
  QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=%file,brk,arch_prctl -E LD_PRELOAD="$probe" \
  -o "$tmp/trace" "$corvel" --simulate >"$tmp/out" 2>&1
fail() {
  echo "FAIL: $1"
  head -20 "$tmp/trace"
  cat "$tmp/out"
  exit 1
}
case $check in
  name)
    profiles=$(grep -o "\"$tmp/config/\([^/\"]*\)/\1\.conf\"" "$tmp/trace" | sort -u)
    [ "$profiles" = "\"$tmp/config/corvel/corvel.conf\"" ] ||
      fail "the dialog's settings files: ${profiles:-none}"
    echo "the dialog reads its settings from corvel/corvel.conf"
    ;;
  early)
    # The calls from corvel's exec up to the dialog's (strace -f: "PID call(...").
    calls=$(awk '/ execve\(/ { n++; if (n == 2) exit } n == 1 && !/ execve\(/ {
        sub(/\(.*/, ""); print $2 }' "$tmp/trace" | tr '\n' ' ')
    grep -q ' execve(".*corvel-dialog".* = 0$' "$tmp/trace" || fail "no exec of the dialog's program"
    [ "$calls" = "readlink " ] || fail "before the dialog's exec corvel made: ${calls:-nothing}"
    echo "corvel read its own path and started the dialog's program, nothing else"
    ;;
  *) echo "usage: dialog_start_test.sh CORVEL PROBE name|early"; exit 2 ;;
esac
