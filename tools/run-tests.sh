#!/bin/sh
# Configures, builds and tests each named build folder in turn; prints each
# run's CTest summary and fails if any run fails.
set -u
status=0
summary=""
for dir in "$@"; do
  case "$dir" in
    build) args="-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
    build-asan) args="-DCMAKE_BUILD_TYPE=Debug -DCORVEL_SANITIZE=address,undefined" ;;
    build-tsan) args="-DCMAKE_BUILD_TYPE=Debug -DCORVEL_SANITIZE=thread" ;;
    *) echo "unknown build folder $dir"; exit 2 ;;
  esac
  echo "=== $dir: configure and build"
  if ! cmake -S . -B "$dir" -G Ninja $args >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1; summary="$summary\n$dir: configure failed"; continue
  fi
  if ! cmake --build "$dir" -j "$(nproc)"; then
    status=1; summary="$summary\n$dir: build failed"; continue
  fi
  echo "=== $dir: ctest"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600 2>&1 | tee "$dir/ctest.log"
  rc=$(tail -n 200 "$dir/ctest.log" | grep -c 'tests passed, 0 tests failed' || true)
  line=$(grep -E 'tests passed|tests failed' "$dir/ctest.log" | tail -1)
  [ "$rc" -ge 1 ] || status=1
  summary="$summary\n$dir: $line"
  # The kernel guest's figures (boot, whole run, benchmark) pass silently in CTest.
  figures=$(grep -hE '^(kernel guest:|hidraw read\(\) loop|reader path|removal line shown|open while)' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
  [ -z "$figures" ] || summary="$summary\n$figures"
done
echo "=== summary"
printf "%b\n" "$summary"
exit $status
