#!/bin/sh
# kernel_cli_bench.sh BENCH CORVEL YARDSTICK: in the kernel guest, on the
# echoing gadget 0483/5750, `corvel send ... --read 1` against a C program on
# libhidapi doing the same (open, write, read with a timeout), 21 interleaved
# pairs, by identifiers and by node. Figures only.
set -u
bench=$1 corvel=$2 yardstick=$3
node=$("$corvel" list --json | grep '"vendor_id": "0483", "product_id": "5750"' |
  sed -n 's/.*"path": "\([^"]*\)".*/\1/p' | head -1)
[ -n "$node" ] || { echo "kernel_cli_bench: no echoing gadget"; exit 1; }
report=0011223344556677
"$bench" "send --read 1 by identifiers" 1.3 21 -- \
  "$corvel" send $report --vid 0483 --pid 5750 --read 1 -- "$yardstick" 0483 5750 $report || exit 1
"$bench" "send --read 1 by node" 1.3 21 -- \
  "$corvel" send $report --path "$node" --read 1 -- "$yardstick" --path "$node" $report || exit 1
