#!/bin/sh
# run-fuzzers.sh BUILD SECONDS: runs each libFuzzer target of BUILD for
# SECONDS, starting from its seed corpus fuzz/corpus/<name>/ (read only);
# what it finds new goes to BUILD/corpus/<name>/, a crashing input to
# BUILD/crashes/. Prints each target's figures; fails if any target failed.
set -u
build=$1 seconds=$2
src=$(cd "$(dirname "$0")/.." && pwd)
status=0 summary=""
mkdir -p "$build/crashes"
for seeds in "$src"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  fuzzer="$build/fuzz/${name}_fuzzer"
  [ -x "$fuzzer" ] || { echo "missing $fuzzer"; status=1; continue; }
  mkdir -p "$build/corpus/$name"
  log="$build/fuzz-$name.log"
  echo "=== $name: $seconds s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$seeds" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1)
  if [ $rc -ne 0 ]; then
    tail -n 40 "$log"
    status=1
    summary="$summary\n$name: FAILED (exit $rc), input in $build/crashes/"
  else
    summary="$summary\n$name: ${runs:-?} runs, ${cov:-cov: ?}, no failure"
  fi
done
echo "=== fuzz summary ($seconds s each)"
printf "%b\n" "$summary"
exit $status
