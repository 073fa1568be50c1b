#!/bin/sh
# Configures, builds and tests each named build folder in turn; prints each
# run's CTest summary and fails if any run fails. build-fuzz is the clang
# build of the fuzz targets: each runs FUZZ_RUNS (default 200000) executions
# from a fixed seed after its corpus. JOBS (default: every core) sets the
# parallel jobs of builds and tests.
set -u
jobs=${JOBS:-$(nproc)}
status=0
summary=""
for dir in "$@"; do
  case "$dir" in
    build) args="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
    build-asan) args="-DCMAKE_BUILD_TYPE=Debug -DCORVEL_SANITIZE=address,undefined" ;;
    build-tsan) args="-DCMAKE_BUILD_TYPE=Debug -DCORVEL_SANITIZE=thread" ;;
    build-fuzz) args="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCORVEL_FUZZ=ON
      -DCORVEL_SANITIZE=address,undefined -DCORVEL_KERNEL_TESTS=OFF" ;;
    *) echo "unknown build folder $dir"; exit 2 ;;
  esac
  echo "=== $dir: configure and build"
  if ! cmake -S . -B "$dir" -G Ninja $args >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1; summary="$summary\n$dir: configure failed"; continue
  fi
  if [ "$dir" = build-fuzz ]; then
    if ! cmake --build "$dir" -j "$jobs" --target fuzzers; then
      status=1; summary="$summary\n$dir: build failed"; continue
    fi
    echo "=== $dir: fuzz targets"
    if tools/run-fuzzers.sh "$dir" --runs "${FUZZ_RUNS:-200000}" >"$dir/fuzz.log" 2>&1; then
      line="every fuzz target ran clean"
    else
      cat "$dir/fuzz.log"; status=1; line="fuzz targets FAILED"
    fi
    summary="$summary\n$dir: $line\n$(sed -n '/^=== fuzz summary/,$p' "$dir/fuzz.log" | tail -n +2)"
    continue
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    status=1; summary="$summary\n$dir: build failed"; continue
  fi
  echo "=== $dir: ctest"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 2>&1 | tee "$dir/ctest.log"
  rc=$(tail -n 200 "$dir/ctest.log" | grep -c 'tests passed, 0 tests failed' || true)
  line=$(grep -E 'tests passed|tests failed' "$dir/ctest.log" | tail -1)
  [ "$rc" -ge 1 ] || status=1
  summary="$summary\n$dir: $line"
  # The kernel guest's figures (boot, whole run, benchmark) pass silently in CTest.
  figures=$(grep -hE '^(kernel guest:|reader CPU per report|  reader path / |  poll\(\)\+read\(\) / |  the reader path lost|removal line shown|open while)' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
  [ -z "$figures" ] || summary="$summary\n$figures"
done
echo "=== summary"
printf "%b\n" "$summary"
exit $status
