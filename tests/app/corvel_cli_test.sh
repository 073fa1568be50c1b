#!/bin/sh
# The built program run as a user runs it, with no display: each case's exit
# code and what it must print on stdout or stderr.
corvel=$1
out=$(mktemp) err=$(mktemp) rec=$(mktemp) bad=$(mktemp) again=$(mktemp)
trap 'rm -f "$out" "$err" "$rec" "$bad" "$again"' EXIT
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
# The commands, each with its exit code; errors are one line on stderr.
sim="--vid 0483 --pid 5750"
expect 0 out '"vendor_id": "0483", "product_id": "5750", "version": "0200"' --simulate list --json
expect 0 out "0483  5750  0200  simulated" list --simulate
expect 0 out "[1] ----->001122334455667700" --simulate send 0011223344556677 $sim --read 1
expect 0 out '"report_id": 0, "length": 9, "bytes": "001122330000000000"' --simulate send 00112233 $sim --read 1 --format json
expect 0 out "000000000000000000" --simulate get-feature 0 $sim
expect 0 out "Usage Page (Vendor-defined 0xFF00)" --simulate descriptor $sim
expect 0 out "Usage: corvel send HEX" send --help
expect 0 out "get-feature ID" --help
expect 1 err "corvel: get-feature 3: the device refused the request" --simulate get-feature 3 $sim --length 9
expect 2 err "corvel: send: odd number of hex digits (1)" --simulate send 0 $sim
expect 2 err "Try 'corvel send --help'." send 00
expect 2 err "corvel: --json goes with --list or a command" --json
expect 3 err "corvel: no matching device: no HID interface has UID 1234, PID 5678" --simulate send 00 --vid 1234 --pid 5678
expect 5 err "corvel: timeout: 0 of 1 input report(s) came within 100 ms" --simulate read $sim --count 1 --timeout 100
# A recording as a simulated device: two devices, the second numbered.
cat >"$rec" <<'END'
# two devices
D: 0
R: 21 06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 03 09 01 81 02 c0
N: recorded board
P: usb-1/input0
I: 18 1234 5678
D: 1
R: 23 06 00 ff 09 01 a1 01 85 07 15 00 26 ff 00 75 08 95 01 09 01 81 02 c0
N: numbered one
I: 5 1234 9999
D: 0
E: 000000.000000 3 01 02 03
D: 1
E: 000000.100000 2 07 aa
D: 0
E: 000000.200000 3 04 05 06
# <----- 000000.300000 3 00 01 02
E: 000000.400000 3 07 08 09
END
printf 'R: 1 c0\nN: x\nE: 000000.000000 2 01\n' >"$bad"
rec1="--vid 1234 --pid 5678"
expect 0 out 'rec#vid_1234&pid_5678#1  1234  5678  0000  I2C        ok    recorded board' --simulate-file "$rec" list
expect 0 out 'rec#vid_1234&pid_9999#2  1234  9999  0000  Bluetooth' --simulate-file "$rec" list
expect 0 out "simulated" --simulate-file "$rec" --simulate list
expect 0 out "[1] ----->00010203" --simulate-file "$rec" --simulate-speed 20 read $rec1 --count 3
expect 0 out "[3] ----->00070809" --simulate-file "$rec" --simulate-speed 20 read $rec1 --count 3
expect 0 out "[1] ----->07aa" --simulate-file "$rec" read --vid 1234 --pid 9999 --count 1
expect 0 out "[4] ----->00010203" --simulate-file "$rec" --simulate-loop --simulate-speed 40 read $rec1 --count 4
expect 1 err "the device refused the request" --simulate-file "$rec" get-feature 0 $rec1 --length 4
expect 1 err "the device refused the request" --simulate-file "$rec" get-input 0 $rec1 --length 4
expect 2 err "corvel: $bad:3: the length differs from the number of bytes" --simulate-file "$rec" --simulate-file "$bad" list
expect 2 err "corvel: --simulate-speed needs a number above 0" --simulate-speed -1 list
expect 2 err "corvel: --simulate-file needs a recording file" --simulate-file
# Recorded from the played recording: the same reports, in order, with the
# recorded spacing (within a wide margin); and that recording plays again.
"$corvel" --simulate-file "$rec" record $rec1 --count 3 --output "$again"
if [ "$(grep '^E:' "$again" | cut -d' ' -f3-)" != "$(printf '3 01 02 03\n3 04 05 06\n3 07 08 09')" ] ||
  ! grep -qx 'I: 18 1234 5678' "$again" || ! grep -qx 'N: recorded board' "$again"; then
  echo "FAIL: record of a played recording:"; cat "$again"; failures=$((failures + 1))
fi
span=$(grep '^E:' "$again" | awk 'NR == 1 { first = $2 } END { printf "%d", ($2 - first) * 1000000 }')
if [ "$span" -lt 200000 ] || [ "$span" -gt 1500000 ]; then
  echo "FAIL: the first and last report $span us apart, recorded 400000 us"; failures=$((failures + 1))
fi
expect 0 out "[3] ----->00070809" --simulate-file "$again" --simulate-speed 20 read $rec1 --count 3
expect 2 err "corvel: send: --vid given twice" --simulate send 00 $sim --vid 0483
expect 0 out "[1] ----->00aabb000000000000" --simulate send "00 0xaa,bb" $sim --read 1
printf 'send 0011\nexpect 00 11 *\n' >"$out.script"
expect 0 out "run: 2 steps: 2 ok, 0 failed, 0 skipped; 1 expectations: 1 held, 0 failed" --simulate run "$out.script" $sim
printf 'send 0011\nexpect 00 22 *\n' | "$corvel" --simulate run - $sim --keep-going >"$out" 2>"$err"
rc=$?
if [ "$rc" -ne 6 ] || ! grep -qF "corvel: run: line 2: expect 00 22 *: came 001100000000000000" "$err"; then
  echo "FAIL: run with a mismatch: exit $rc (want 6)"; cat "$out" "$err"; failures=$((failures + 1))
fi
rm -f "$out.script"

# The shipped sine recording and its field file, as the README opens them:
# the user's fields after the descriptor's in read, record, run and decode.
src=$(cd "$(dirname "$0")/../.." && pwd)
sine="$src/docs/examples/sine.hidrec" fields="$src/docs/examples/sine-fields.txt"
expect 0 out " 计数=" --simulate-file "$sine" read $sim --count 2 --decode --fields "$fields"
expect 0 out '{"source": "user", "name": "温度", "byte_offset": 2, "type": "i16le", "value": ' --simulate-file "$sine" read $sim --count 1 --decode --fields "$fields" --format json
expect 0 out "# Vendor_FF00_0001=" --simulate-file "$sine" record $sim --count 1 --decode --fields "$fields"
expect 0 out "    Vendor_FF00_0001=0000c40900000000 计数=0 温度=25°C" decode 000000c40900000000 --descriptor "$sine" --fields "$fields"
expect 0 out "    Vendor_FF00_0001=0100d40900000000 计数=1 温度=25.16°C" --simulate-file "$sine" decode 000100d40900000000 $sim --fields "$fields"
printf 'send 00 1100 3408\nread 1\n' >"$out.script"
expect 0 out "            Vendor_FF00_0001=1100340800000000 计数=17 温度=21°C" --simulate run "$out.script" $sim --fields "$fields"
printf 'report 00\nt = u17 @0\n' >"$bad"
expect 2 err "corvel: run: $bad:2: unknown type 'u17'" --simulate run "$out.script" $sim --fields "$bad"
rm -f "$out.script"

# The commands never load the GUI libraries, nor libudev (the dialog's device
# notifications open it): the dynamic loader's own list of what it maps. The
# dialog's start loads Qt's (here it then stops at once, on a recording file
# that is not there), which shows the check can see them.
gui_libs() {  # gui_libs ARGS...: the Qt libraries and libudev mapped while corvel ARGS runs
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_DEBUG=libs "$corvel" "$@" \
    </dev/null 2>&1 >/dev/null | grep -o 'libQt6[A-Za-z]*\.so[.0-9]*\|libudev\.so[.0-9]*' | sort -u
}
for args in "--version" "--simulate list" "--simulate send 0011 $sim --read 1" \
            "--simulate --list --json" "--help"; do
  # shellcheck disable=SC2086
  libs=$(gui_libs $args)
  [ -z "$libs" ] || { echo "FAIL: corvel $args maps $libs"; failures=$((failures + 1)); }
done
# Where it is linked statically (CORVEL_STATIC=1: not the sanitizer builds,
# which want the shared runtimes) a command maps no shared library at all.
if [ "${CORVEL_STATIC:-0}" = 1 ]; then
  mapped=$(LD_DEBUG=libs "$corvel" --version 2>&1 >/dev/null | grep -o 'lib[a-z0-9+_]*\.so[.0-9]*' | sort -u)
  [ -z "$mapped" ] || { echo "FAIL: corvel --version maps" $mapped; failures=$((failures + 1)); }
fi
# Nor does it carry the device notifications, whose hidraw source loads
# libudev: a static program cannot load a shared library safely.
if grep -aq 'libudev\.so' "$corvel"; then
  echo "FAIL: corvel carries the device notifications' loading of libudev"
  failures=$((failures + 1))
fi
libs=$(gui_libs --simulate-file /nonexistent/recording.txt)
case "$libs" in
  *libQt6Widgets*) ;;
  *) echo "FAIL: the dialog's start maps no Qt library ($libs): the check sees nothing"
     failures=$((failures + 1)) ;;
esac
# Nor does the dialog's start load the plotting library: that is the plot
# module's, loaded when the plot window is first opened.
case "$libs" in
  *libQt6PrintSupport*) echo "FAIL: the dialog's start maps Qt Print Support"; failures=$((failures + 1)) ;;
esac
plot_libs=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_DEBUG=libs "$corvel" \
  --simulate-file /nonexistent/recording.txt </dev/null 2>&1 >/dev/null | grep -io '[a-z0-9-]*\(qcustomplot\|corvel-plot\)[^ ]*\.so[.0-9]*' | sort -u)
[ -z "$plot_libs" ] || { echo "FAIL: the dialog's start maps $plot_libs"; failures=$((failures + 1)); }

# replay refuses what uhid cannot carry, with its line, before any device.
{ printf 'R: 3 06 00 ff\nE: 000000.000000 4097'; i=0; while [ $i -lt 4097 ]; do printf ' 01'; i=$((i + 1)); done; echo; } >"$bad"
expect 2 err "corvel: replay: $bad:2: a report longer than uhid's 4096 bytes" replay "$bad"
expect 2 err "corvel: replay: $rec.none: No such file or directory" replay "$rec.none"
# The dialog needs a display: a plain message instead of Qt's abort.
expect 1 err "no display" --simulate
expect 1 err "xvfb-run" 

[ "$failures" -eq 0 ] && echo "command line ok"
exit "$failures"
