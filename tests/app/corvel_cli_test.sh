#!/bin/sh
# The built program run as a user runs it, with no display: each case's exit
# code and what it must print on stdout or stderr.
corvel=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

# expect CODE STREAM TEXT ARGS...: exit code CODE and TEXT (fixed string) on
# STREAM (out or err); the other stream stays empty.
expect() {
  code=$1 stream=$2 text=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$corvel" "$@" >"$out" 2>"$err" </dev/null
  rc=$?
  if [ "$stream" = out ]; then want=$out other=$err; else want=$err other=$out; fi
  if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" "$want" || [ -s "$other" ]; then
    echo "FAIL: corvel $*: exit $rc (want $code), want \"$text\" on std$stream"
    echo "--- stdout:"; cat "$out"; echo "--- stderr:"; cat "$err"
    failures=$((failures + 1))
  fi
}

expect 0 out "corvel 1.0.0.1" --version
expect 0 out "Usage: corvel" --help
expect 0 out "--simulate" -h
expect 2 err "corvel: unknown option '--bogus'" --bogus
expect 2 err "Try 'corvel --help'." --list --bogus
expect 2 err "unexpected argument 'extra'" --simulate extra
expect 0 out "0483  5750  0200  simulated  ok    corvel simulated echo device" --simulate --list
expect 0 out "sim#vid_0483&pid_5750#2  0483  5750  0200  simulated  ok" --simulate --list
expect 0 out "HID interface" --list
expect 0 out 'SUBSYSTEM=="hidraw", KERNELS=="????:0483:5750.*", TAG+="uaccess"' --udev-rule 0483 5750
expect 0 out "sudo corvel --udev-rule ABCD 00FF --install" --udev-rule abcd 00ff
expect 2 err "--udev-rule needs a vendor ID and a product ID" --udev-rule 483 5750
expect 2 err "--install goes with --udev-rule VID PID" --install
# The dialog needs a display: a plain message instead of Qt's abort.
expect 1 err "no display" --simulate
expect 1 err "xvfb-run" 

[ "$failures" -eq 0 ] && echo "command line ok"
exit "$failures"
