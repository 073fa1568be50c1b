#!/bin/sh
# reader-cost.sh BUILD [N]: the user-space instructions the shipped reader
# spends per report (callgrind, the reader thread's function only) beside the
# same count for a poll()+read() loop, a separate program fed the same way.
# Host figures: the kernel's part of each system call is not counted.
set -eu
build=$1 n=${2:-20000}
command -v valgrind >/dev/null || { echo "reader-cost: valgrind is missing" >&2; exit 1; }
count() {  # PROGRAM FUNCTION: instructions per report inside FUNCTION
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$2" "$1" "$n" 2>"$out" >/dev/null
  awk -v n="$n" '/Collected :/ { gsub(",", "", $4); printf "%.0f", $4 / n }' "$out"
  rm -f "$out"
}
reader=$(count "$build/bench/reader_cost" '*ReadThreadProc*')
loop=$(count "$build/bench/reader_cost_loop" 'PollReadLoop')
echo "user-space instructions per report ($n reports, callgrind):"
echo "  reader path            $reader"
echo "  poll()+read() loop     $loop (yardstick)"
awk -v a="$reader" -v b="$loop" 'BEGIN { printf "  reader path - loop     %d\n", a - b }'
