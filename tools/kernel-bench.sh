#!/bin/sh
# kernel-bench.sh BUILD: boots the kernel guest for the benchmarks alone
# (the cases kernel_bench_* of tests/kernel/cases.cmake) and prints their
# figures. The guest image is made or checked first, as the tests do.
set -eu
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
"$here/tests/kernel/build-guest.sh" "$build/tests/kernel/guest" "$here/tests/kernel/init.sh" >/dev/null
cases=$build/bench/kernel-bench-cases.sh
{ grep -v '^run_case' "$build/tests/kernel/cases.sh"; grep "^run_case 'kernel_bench_" "$build/tests/kernel/cases.sh"; } >"$cases"
"$here/tests/kernel/run-guest.sh" "$build/tests/kernel/guest" "$build/bench/kernel-bench-results" \
  "$cases" 240 "$here" "$build"
cat "$build/bench/kernel-bench-results"/kernel_bench_*.log
