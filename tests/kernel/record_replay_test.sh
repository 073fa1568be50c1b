#!/bin/sh
# record_replay_test.sh CORVEL [nonroot]: a recording of the echo gadget
# made by corvel record, replayed through /dev/uhid by corvel replay (as
# another product ID, beside the gadget) and read back by corvel read: the
# same bytes in the same order, the recorded spacing kept within a wide
# margin. nonroot: without access to /dev/uhid, replay says so, exit 4.
set -u
corvel=$1
if [ "${2:-}" = nonroot ]; then
  "$corvel" replay /dev/null 2>/dev/null  # an empty file is no recording: exit 2
  [ $? -eq 2 ] || { echo "FAIL: an empty recording was not refused"; exit 1; }
  rec=$(mktemp)
  printf 'R: 3 06 00 ff\nE: 000000.000000 1 01\n' >"$rec"
  "$corvel" replay "$rec" 2>"$rec.err"
  rc=$?
  cat "$rec.err"
  rm -f "$rec" "$rec.err"
  [ $rc -eq 4 ] || { echo "FAIL: replay without access: exit $rc, want 4"; exit 1; }
  echo "record/replay nonroot ok"
  exit 0
fi
failures=0
dir=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
gadget="--vid 0483 --pid 5750"

# 1. Record the gadget's answers to three sends 0.3 s apart.
"$corvel" record $gadget --count 3 --duration 20000 --output "$dir/rec.hid" 2>"$dir/record.err" &
recorder=$!
pids="$recorder"
sleep 1  # the recorder opens the gadget
printf '0011223344556677\n0001020304050607\n00f0e0d0c0b0a090\n' |
  "$corvel" send - $gadget --interval 300 >/dev/null || failures=$((failures + 1))
wait "$recorder"
echo "record: exit $?"
cat "$dir/record.err" "$dir/rec.hid"
grep '^E:' "$dir/rec.hid" | cut -d' ' -f3- >"$dir/recorded"
[ "$(wc -l <"$dir/recorded")" -eq 3 ] || { echo "FAIL: 3 E: lines wanted"; failures=$((failures + 1)); }

# 2. Replay it as product aaaa, its times 2 s later so that the reader is
#    there first.
sed -e 's/^I: \([0-9a-f]*\) 0483 5750$/I: \1 0483 aaaa/' "$dir/rec.hid" |
  awk '/^E: / { split($2, t, "."); $2 = sprintf("%06d.%s", t[1] + 2, t[2]) } { print }' \
    >"$dir/replay.hid"
grep -q '^I: 3 0483 aaaa$' "$dir/replay.hid" || { echo "FAIL: no USB I: line"; failures=$((failures + 1)); }
"$corvel" replay "$dir/replay.hid" >"$dir/replay.out" 2>&1 &
pids="$pids $!"
tries=0
until "$corvel" list | grep -qi ' 0483  aaaa '; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || { echo "FAIL: the replayed device never came"; cat "$dir/replay.out"; exit 1; }
  sleep 0.05
done
"$corvel" list
"$corvel" read --vid 0483 --pid aaaa --count 3 --timeout 10000 --format json >"$dir/read.json" ||
  failures=$((failures + 1))
cat "$dir/read.json"
wait
pids=""
cat "$dir/replay.out"
grep -q "replay: 3 input report(s) sent" "$dir/replay.out" || failures=$((failures + 1))

# 3. The same bytes in the same order (read gives the leading 00 of a device
#    without report IDs), and the spacing within a wide margin.
want=$(awk '{ s = "00"; for (i = 2; i <= NF; i++) s = s $i; print s }' "$dir/recorded")
got=$(sed -n 's/.*"bytes": "\([0-9a-f]*\)".*/\1/p' "$dir/read.json")
[ "$want" = "$got" ] || { echo "FAIL: read back"; echo "$got"; echo "want"; echo "$want"; failures=$((failures + 1)); }
span=$(grep '^E:' "$dir/rec.hid" | awk 'NR == 1 { f = $2 } END { printf "%d", ($2 - f) * 1000 }')
echo "recorded span of the three reports: $span ms (sent 600 ms apart)"
[ "$span" -ge 300 ] && [ "$span" -le 3000 ] || { echo "FAIL: span"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "record/replay ok"
exit $failures
