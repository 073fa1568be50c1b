#!/bin/sh
# build-guest.sh OUTDIR INIT
# Builds the test guest in OUTDIR: an uncompressed vmlinux from Debian's
# kernel package (fetched with apt-get download, unpacked, never installed)
# and a busybox initramfs holding INIT and the modules the tests need.
# Everything is cached; a rerun with unchanged inputs only checks the stamp.
set -eu
out=$1
init=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)

say() { echo "build-guest: $*"; }
die() { echo "build-guest: error: $*" >&2; exit 1; }

[ "$(dpkg --print-architecture)" = amd64 ] ||
  die "only amd64 hosts are supported (qemu-system-x86_64 guest)"
for tool in apt-get dpkg-deb depmod modprobe cpio xz sha256sum; do
  command -v "$tool" >/dev/null || die "$tool is missing (run make deps)"
done
# The initramfs has no libraries: its busybox must be the static build.
dpkg-query -W -f='${Status}' busybox-static 2>/dev/null | grep -q 'install ok installed' ||
  die "busybox-static is missing (run make deps)"
busybox=/bin/busybox

# The module set: dummy_hcd plays host and device side, usb_f_hid the
# gadget function, usbhid/hid-generic give hidraw, 9p carries the host root;
# uhid makes devices whose reports are longer than a USB packet can carry.
MODULES="dummy_hcd configfs libcomposite usb_f_hid usbhid hid-generic uhid
         virtio_pci 9pnet_virtio 9p"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Which kernel package: the one the metapackage currently points to. A stale
# package list is refreshed once; offline, an already cached package is used.
resolve_pkg() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -1
}
pkg=$(resolve_pkg || true)
cached=$(ls "$out"/linux-image-*.deb 2>/dev/null | head -1 || true)
fetch() { (cd "$out/dl" && apt-get download "$pkg" >"$out/download.log" 2>&1); }
if [ -z "$pkg" ] || ! ls "$out"/"$pkg"_*.deb >/dev/null 2>&1; then
  rm -rf "$out/dl" && mkdir -p "$out/dl"
  if [ -z "$pkg" ] || ! fetch; then
    say "refreshing the package lists"
    $sudo apt-get update -qq >/dev/null 2>&1 || true
    pkg=$(resolve_pkg || true)
    if [ -z "$pkg" ] || ! fetch; then
      [ -n "$cached" ] || { cat "$out/download.log" 2>/dev/null; die "cannot download the kernel package ${pkg:-linux-image-amd64}"; }
      say "download failed; using the cached $(basename "$cached")"
    fi
  fi
  if ls "$out"/dl/*.deb >/dev/null 2>&1; then
    rm -f "$out"/linux-image-*.deb
    mv "$out"/dl/*.deb "$out"/
    say "fetched $(ls "$out"/linux-image-*.deb | xargs -n1 basename)"
  fi
  rmdir "$out/dl" 2>/dev/null || true
fi
deb=$(ls "$out"/linux-image-*.deb | head -1)

key=$(cat "$0" "$init" "$busybox" | sha256sum | cut -c1-16)-$(basename "$deb")
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$key" ] &&
   [ -f "$out/vmlinux" ] && [ -f "$out/initramfs.cpio" ]; then
  say "up to date ($(basename "$deb"))"
  exit 0
fi
rm -f "$out/stamp"

say "unpacking $(basename "$deb")"
rm -rf "$out/root"
dpkg-deb -x "$deb" "$out/root"
kver=$(ls "$out/root/lib/modules")
[ -n "$kver" ] || die "no modules in $deb"

# The bzImage holds an xz stream; booting its vmlinux directly (PVH entry)
# skips the in-guest decompression, which costs seconds under TCG.
vmlinuz="$out/root/boot/vmlinuz-$kver"
off=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | head -1 | cut -d: -f1)
[ -n "$off" ] || die "no xz stream in $vmlinuz"
tail -c +$((off + 1)) "$vmlinuz" | xz -dc --single-stream >"$out/vmlinux.tmp" 2>/dev/null || true
[ "$(head -c 4 "$out/vmlinux.tmp" | od -An -c | tr -d ' ')" = "177ELF" ] ||
  die "extracting vmlinux from $vmlinuz failed"
mv "$out/vmlinux.tmp" "$out/vmlinux"

say "resolving modules for $kver"
depmod -b "$out/root" "$kver"
ird="$out/initramfs"
rm -rf "$ird"
mkdir -p "$ird/bin" "$ird/lib/modules" "$ird/dev" "$ird/proc" "$ird/sys" "$ird/mnt/root"
: >"$ird/modules.order"
for m in $MODULES; do
  modprobe -d "$out/root" -S "$kver" --show-depends "$m" ||
    die "module $m not found in $kver"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r ko; do
  name=$(basename "$ko")
  case "$name" in
    *.ko.xz) xz -dc "$ko" >"$ird/lib/modules/${name%.xz}"; name=${name%.xz} ;;
    *.ko) cp "$ko" "$ird/lib/modules/$name" ;;
    *) die "unexpected module file $ko" ;;
  esac
  echo "$name" >>"$ird/modules.order"
done
[ -s "$ird/modules.order" ] || die "module list is empty"

cp "$busybox" "$ird/bin/busybox"
ln -s busybox "$ird/bin/sh"
cp "$init" "$ird/init"
chmod 755 "$ird/init"
(cd "$ird" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$out/initramfs.cpio"
rm -rf "$out/root"
echo "$key" >"$out/stamp"
say "guest ready: $kver, $(wc -l <"$ird/modules.order") modules"
