#!/bin/sh
# check-case.sh RESULTS NAME: shows one kernel case's log, exits with its status.
set -eu
results=$1 name=$2
if [ ! -f "$results/$name.rc" ]; then
  echo "kernel case $name did not run: see the kernel_guest test's output"
  exit 1
fi
cat "$results/$name.log"
exit "$(cat "$results/$name.rc")"
