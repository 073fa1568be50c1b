#!/bin/sh
# The guest's /init: loads the modules, mounts the host root (read-only 9p),
# chroots into it and runs the case list, then powers the guest off.
# The kernel command line passes: corvel_results (the writable share's
# host path), corvel_tmpshares (host paths under /tmp, shared one by one),
# corvel_runner (the script to run in the chroot).
/bin/busybox --install -s /bin
export PATH=/bin
# An initramfs has no device nodes: devtmpfs first, then the console.
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
mount -t proc proc /proc
mount -t sysfs sysfs /sys

fail() {
  echo "guest-init: error: $*"
  reboot -f
}

while read -r ko; do
  args=""
  # Four controller pairs: f_hid has four minors, so four gadgets at once.
  [ "$ko" = dummy_hcd.ko ] && args="num=4"
  insmod "/lib/modules/$ko" $args || fail "insmod $ko"
done </modules.order

opts=trans=virtio,version=9p2000.L,msize=512000
r=/mnt/root
mount -t 9p -o "$opts,cache=loose,ro" hostroot $r || fail "mounting the host root"
mount --bind /dev $r/dev || fail "bind /dev"
mount --bind /proc $r/proc || fail "bind /proc"
mount --bind /sys $r/sys || fail "bind /sys"
mount -t configfs configfs $r/sys/kernel/config || fail "mounting configfs"
mount -t tmpfs -o mode=1777 tmpfs $r/tmp || fail "mounting /tmp"
mkdir -p /dev/shm /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm

# Paths under the host's /tmp are hidden by the guest's own /tmp.
i=0
for p in ${corvel_tmpshares:-}; do
  mkdir -p "$r$p"
  mount -t 9p -o "$opts,cache=loose,ro" "tmp$i" "$r$p" || fail "mounting $p"
  i=$((i + 1))
done
[ -n "${corvel_results:-}" ] || fail "no corvel_results on the command line"
# Outside the shared trees (under the guest's /tmp) the mount point is missing.
[ -d "$r$corvel_results" ] || mkdir -p "$r$corvel_results"
mount -t 9p -o "$opts,cache=none" results "$r$corvel_results" || fail "mounting the results share"

chroot $r /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
  HOME=/tmp/home LANG=C.UTF-8 /bin/sh "$corvel_runner" "$corvel_results"
echo "$?" >"$r$corvel_results/guest.rc"
sync
umount "$r$corvel_results"
reboot -f
