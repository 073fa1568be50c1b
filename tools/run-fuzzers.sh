#!/bin/sh
# run-fuzzers.sh BUILD SECONDS: runs each libFuzzer target of BUILD for
# SECONDS, starting from its seed corpus fuzz/corpus/<name>/ (read only);
# what it finds new goes to BUILD/corpus/<name>/, a crashing input to
# BUILD/crashes/.
# run-fuzzers.sh BUILD --runs N: the same with a fixed seed and N executions
# after the corpus has been replayed, from an empty BUILD/corpus/<name>/ each
# time: the same inputs on every run, so a failure is the code's, never luck.
# A slow target (one that writes files) names its own count in its source:
# a line "// Runs in make test: N".
# Every fuzz/<name>_fuzz.cpp is a target. Prints each target's figures; fails
# if any target is missing or failed.
set -u
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
fresh=no
[ "$2" != "--runs" ] || fresh=yes
status=0 summary=""
mkdir -p "$build/crashes"
for source in "$src"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  seeds="$src/fuzz/corpus/$name"
  fuzzer="$build/fuzz/${name}_fuzzer"
  if [ ! -x "$fuzzer" ] || [ ! -d "$seeds" ]; then
    echo "missing $fuzzer or $seeds"
    status=1 summary="$summary\n$name: MISSING"
    continue
  fi
  if [ $fresh = yes ]; then
    runs=$(sed -n 's|^// Runs in make test: \([0-9]*\)$|\1|p' "$source")
    limit="-runs=${runs:-$3} -seed=1" what="${runs:-$3} runs from seed 1"
    rm -rf "$build/corpus/$name"
  else
    limit="-max_total_time=$2" what="$2 s"
  fi
  mkdir -p "$build/corpus/$name"
  log="$build/fuzz-$name.log"
  echo "=== $name: $what"
  # shellcheck disable=SC2086
  "$fuzzer" $limit -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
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
echo "=== fuzz summary"
printf "%b\n" "$summary"
exit $status
