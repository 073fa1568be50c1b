#!/bin/sh
# run-guest.sh GUESTDIR RESULTS CASES TIMEOUT PATH...
# Boots the guest built by build-guest.sh in GUESTDIR under QEMU (TCG), runs
# the case list CASES (run_case lines, see guest-run.sh) there and leaves
# each case's log and exit status in RESULTS. PATH... are the trees the guest
# must see (source and build): those under /tmp get a 9p share of their own.
# Fails when the guest does not come back within TIMEOUT seconds.
# CORVEL_GUEST_SLOWED=1 slows the guest's CPU down (-icount) and gives it two
# vCPUs, which QEMU then runs in turn on one host thread. CORVEL_GUEST_ICOUNT=SHIFT
# keeps one vCPU and ties the guest's clock to its instruction count.
set -eu
guest=$1 results=$2 cases=$3 limit=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

die() { echo "kernel guest: error: $*" >&2; exit 1; }
command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 is missing (run make deps)"
[ -f "$guest/vmlinux" ] && [ -f "$guest/initramfs.cpio" ] || die "no guest image in $guest"

rm -rf "$results"
mkdir -p "$results"
results=$(cd "$results" && pwd)
cp "$cases" "$results/cases.sh"

# The guest's /tmp is its own tmpfs, so trees under the host's /tmp are
# shared again at the same path; one share covers the trees inside it.
tmpshares=""
for p in "$@"; do
  p=$(cd "$p" && pwd)
  case "$p" in /tmp/*) ;; *) continue ;; esac
  case "$p" in *[!A-Za-z0-9/._+-]*) die "a path under /tmp with unusual characters cannot be shared: $p" ;; esac
  tmpshares="$tmpshares $p"
done
tmpshares=$(for p in $tmpshares; do echo "$p"; done | sort -u | awk '
  { for (i = 1; i <= n; i++) if (index($0 "/", kept[i] "/") == 1) next; kept[++n] = $0 }
  END { for (i = 1; i <= n; i++) printf "%s%s", (i > 1 ? " " : ""), kept[i] }')
case "$results$here" in *[!A-Za-z0-9/._+-]*) die "the build or source path has unusual characters: $results $here" ;; esac

set -- -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap"
i=0
for p in $tmpshares; do
  set -- "$@" -virtfs "local,path=$p,mount_tag=tmp$i,security_model=none,readonly=on,multidevs=remap"
  i=$((i + 1))
done

start=$(date +%s.%N)
rc=0
# -smp 1: more vCPUs than host cores slows TCG down a lot.
cpus="-accel tcg -smp 1" slowed=""
if [ -n "${CORVEL_GUEST_ICOUNT:-}" ]; then
  # The guest's clock follows the instructions it runs (2^SHIFT ns each), so
  # host steal does not reach the CPU times it measures.
  cpus="-accel tcg -icount shift=$CORVEL_GUEST_ICOUNT,sleep=off -smp 1"
elif [ "${CORVEL_GUEST_SLOWED:-0}" = 1 ]; then
  cpus="-accel tcg,thread=single -icount shift=auto -smp 2"
  # Without these the second vCPU takes minutes to come up (its delay loop
  # calibration and the TSC check wait on the other vCPU's turn).
  slowed="lpj=4000000 tsc=reliable"
fi
# shellcheck disable=SC2086
timeout -k 5 "$limit" qemu-system-x86_64 -nodefaults -no-user-config -machine pc $cpus \
  -cpu max -m 1024 -display none -no-reboot \
  -kernel "$guest/vmlinux" -initrd "$guest/initramfs.cpio" \
  -append "console=ttyS0 quiet loglevel=4 panic=-1 $slowed corvel_results=$results corvel_runner=$here/guest-run.sh corvel_tmpshares=\"${tmpshares}\"" \
  -serial "file:$results/console.log" "$@" </dev/null || rc=$?
end=$(date +%s.%N)

if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  echo "kernel guest: error: the guest did not finish within $limit s and was killed; its console:" >&2
  tail -n 40 "$results/console.log" >&2
  exit 1
fi
if [ ! -f "$results/guest.rc" ]; then
  echo "kernel guest: error: the guest stopped before running the cases (qemu exit $rc); its console:" >&2
  tail -n 40 "$results/console.log" >&2
  exit 1
fi

passed=0 failed=0 missing=""
for rcfile in "$results"/*.rc; do
  [ "$rcfile" = "$results/guest.rc" ] && continue
  if [ "$(cat "$rcfile")" = 0 ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); missing="$missing $(basename "$rcfile" .rc)"; fi
done
first="n/a"
[ -f "$results/first-roundtrip" ] &&
  first=$(awk -v a="$start" -v b="$(stat -c %.9Y "$results/first-roundtrip")" 'BEGIN { printf "%.1f s", b - a }')
echo "kernel guest: $passed of $((passed + failed)) cases passed${missing:+ (failed:}${missing}${missing:+)};" \
  "first report round trip $first after qemu start, whole run $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f s", b - a }')"
