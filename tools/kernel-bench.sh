#!/bin/sh
# kernel-bench.sh BUILD: boots the kernel guest for the benchmarks alone
# (the cases kernel_bench_* of tests/kernel/cases.cmake) and prints their
# figures; then a slowed guest for the slowed ones, and a guest whose clock
# follows its instruction count for the counted ones. The guest image is made
# or checked first, as the tests do. The reader benchmark runs at its own
# length here (its tests give it tiny turns).
set -eu
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
"$here/tests/kernel/build-guest.sh" "$build/tests/kernel/guest" "$here/tests/kernel/init.sh" >/dev/null
# full_length LIST: the bench cases of LIST, the reader benchmark's lengths
# dropped and its time limit raised.
full_length() {
  grep -v '^run_case' "$1"
  grep "^run_case 'kernel_bench_" "$1" |
    sed -E "/^run_case 'kernel_bench_read/ { s/( '[0-9.]+')+\$//; s/^(run_case '[^']*' '[^']*' )'[0-9]+'/\\1'400'/; }"
}
cases=$build/bench/kernel-bench-cases.sh
full_length "$build/tests/kernel/cases.sh" >"$cases"
"$here/tests/kernel/run-guest.sh" "$build/tests/kernel/guest" "$build/bench/kernel-bench-results" \
  "$cases" 600 "$here" "$build"
cat "$build/bench/kernel-bench-results"/kernel_bench_*.log
cases=$build/bench/kernel-bench-slowed-cases.sh
full_length "$build/tests/kernel/cases-slowed.sh" >"$cases"
CORVEL_GUEST_SLOWED=1 "$here/tests/kernel/run-guest.sh" "$build/tests/kernel/guest" \
  "$build/bench/kernel-bench-slowed-results" "$cases" 900 "$here" "$build"
cat "$build/bench/kernel-bench-slowed-results"/kernel_bench_*.log
cases=$build/bench/kernel-bench-icount-cases.sh
full_length "$build/tests/kernel/cases-icount.sh" >"$cases"
CORVEL_GUEST_ICOUNT=3 "$here/tests/kernel/run-guest.sh" "$build/tests/kernel/guest" \
  "$build/bench/kernel-bench-icount-results" "$cases" 1200 "$here" "$build"
echo "guest clock following its instruction count (-icount shift=3, one vCPU): host steal does"
echo "not reach these CPU times, so each ratio is one of guest instructions run, user and kernel"
cat "$build/bench/kernel-bench-icount-results"/kernel_bench_*.log
