#!/bin/sh
# cli_script_test.sh CORVEL KERNEL_UHID: what a CI script does with the
# program on the real kernel, through its output and exit codes alone. The
# case's gadget echo8 answers every output report; a uhid device played by
# kernel_uhid holds feature report 3.
set -u
corvel=$1 uhid=$2
failures=0
out=$(mktemp) err=$(mktemp) node=$(mktemp) script=$(mktemp) junit=$(mktemp)
player=""
cleanup() {
  [ -z "$player" ] || { kill "$player" 2>/dev/null; wait "$player" 2>/dev/null; }
  rm -f "$out" "$err" "$node" "$script" "$junit"
}
trap cleanup EXIT

# expect CODE ARGS...: runs corvel, checks its exit code; prints what it said.
expect() {
  code=$1
  shift
  "$corvel" "$@" >"$out" 2>"$err"
  rc=$?
  echo "\$ corvel $* -> exit $rc"
  sed 's/^/  /' "$out" "$err"
  if [ "$rc" -ne "$code" ]; then
    echo "FAIL: want exit $code"
    failures=$((failures + 1))
  fi
}
# has FILE TEXT: the last command printed TEXT (a fixed string) there.
has() {
  grep -qF -- "$2" "$1" || { echo "FAIL: no \"$2\""; failures=$((failures + 1)); }
}

# 1. Find the gadget by its identifiers in list --json, one object a line.
expect 0 list --json
gadget=$(grep '"vendor_id": "0483", "product_id": "5750", "version": "0200"' "$out" |
  sed -n 's/.*"path": "\([^"]*\)".*/\1/p' | head -1)
echo "gadget: $gadget"
[ -n "$gadget" ] || { echo "FAIL: the gadget is not in list --json"; failures=$((failures + 1)); }

# 2. Send a report and read its echo, with a timeout; then through a
# symlink to the node, as udev rules make them.
expect 0 send 0011223344556677 --path "$gadget" --read 1 --timeout 3000
has "$out" "[1] ----->001122334455667700"
link=$(mktemp -u /tmp/corvel-link-XXXXXX)
ln -s "$gadget" "$link"
expect 0 send 00a1a2 --path "$link" --read 1 --timeout 3000 --format plain
has "$out" "00a1a2000000000000"
rm -f "$link"

# 3. A uhid device: feature report round trip, then its decoded descriptor.
# Report 1: 8 bytes in and out; report 3: a 4-byte feature report.
desc=0600ff0901a101150026ff0075088501950809018102850195080901910285039504
desc=${desc}0902b102c0
"$uhid" usb 0483 5770 corvel-script-uhid "$desc" numbered 0300000000 >"$node" &
player=$!
for _ in $(seq 100); do [ -s "$node" ] && break; sleep 0.05; done
dev=$(cat "$node")
echo "uhid device: $dev"
expect 0 set-feature 03a1a2a3a4 --vid 0483 --pid 5770
expect 0 get-feature 3 --path "$dev"
has "$out" "03a1a2a3a4"
expect 0 descriptor --path "$dev"
has "$out" "Feature (Data,Var,Abs)"
has "$out" "  3           0       0        4"

# 4. corvel run: a flash-test style script in one process, a JUnit report for
# CI; then a mismatch, and the uhid device's feature report kept between steps.
cat >"$script" <<'EOF'
# the command and its answer, three times
repeat 3
  send 00 01 02 03 04 05 06 07
  expect 00 01 02 03 04 05 06 07 00 --within 3000
end
send 00 aa
read
EOF
expect 0 run "$script" --path "$gadget" --junit "$junit"
has "$out" "ok      line 4 [3/3]: expect 00 01 02 03 04 05 06 07 00 --within 3000"
has "$out" "        00aa00000000000000"
has "$junit" '<testsuite name="'"$script"'" tests="3" failures="0" errors="0" skipped="0"'
printf 'send 0011\nexpect 0022 * --within 3000\nsend 0033\n' >"$script"
expect 6 run "$script" --path "$gadget" --tap
has "$out" "  message: \"came 001100000000000000\""
has "$out" "ok 3 - line 3: send 0033 # SKIP"
printf 'set-feature 03 b1 b2 b3 b4\nexpect-feature 3 03 b1 b2 .. *\nget-feature 3\n' >"$script"
expect 0 run "$script" --path "$dev"
has "$out" "        03b1b2b3b4"
printf 'send 0011\nsned 0011\n' >"$script"
expect 2 run "$script" --path "$gadget"
has "$err" "corvel: run: line 2: unknown step 'sned'"

# 5. Each failure's exit code.
expect 1 get-feature 9 --length 5 --path "$dev"
expect 2 send 0011 --path
has "$err" "corvel: send: --path needs a value"
expect 3 send 00 --vid 0483 --pid 5799
has "$err" "corvel: no matching device"
expect 5 read --path "$dev" --count 1 --timeout 300
has "$err" "corvel: timeout: 0 of 1 input report(s)"
# A node this user may not open: exit 4 and the fix.
setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$corvel" send 0011 --path "$gadget" \
  >"$out" 2>"$err"
rc=$?
echo "\$ (as nobody) corvel send 0011 --path $gadget -> exit $rc"
sed 's/^/  /' "$err"
[ "$rc" -eq 4 ] || { echo "FAIL: want exit 4"; failures=$((failures + 1)); }
has "$err" "run: sudo corvel --udev-rule 0483 5750 --install"

[ "$failures" -eq 0 ] && echo "script case ok"
exit "$failures"
