#!/bin/sh
# cmake --install into a scratch prefix: exactly the binary, the desktop
# entry, the icons (each PNG as large as its folder says), the udev rule and
# the helper it runs;
# the desktop entry names what was installed, and the installed binary runs.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/corvel-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; failed=1; }
failed=0

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

sizes="16 24 32 48 64 96 128 256"
expected="bin/corvel
lib/udev/corvel-vendor-hid
lib/udev/rules.d/70-corvel-hidraw.rules
share/applications/corvel.desktop
share/icons/hicolor/scalable/apps/corvel.svg"
for s in $sizes; do
  expected="$expected
share/icons/hicolor/${s}x${s}/apps/corvel.png"
done
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "$expected" | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(printf '%s\n' "$expected" >"$prefix.want"; printf '%s\n' "$actual" | diff "$prefix.want" - ; rm -f "$prefix.want")"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for s in $sizes; do
  png="$prefix/share/icons/hicolor/${s}x${s}/apps/corvel.png"
  [ -f "$png" ] || continue
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$dims" = "${s}x${s}" ] || fail "${s}x${s}/apps/corvel.png is $dims"
done

desktop="$prefix/share/applications/corvel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name is not installed"
# The rule grants through its helper only: no line tags every hidraw node.
rules="$prefix/lib/udev/rules.d/70-corvel-hidraw.rules"
grep -q '^PROGRAM="corvel-vendor-hid %S%p", TAG+="uaccess"$' "$rules" ||
  fail "udev rule lost its vendor-defined uaccess line"
grep -v '^#' "$rules" | grep 'uaccess' | grep -qv 'PROGRAM=' && fail "udev rule tags nodes without its helper"
[ -x "$prefix/lib/udev/corvel-vendor-hid" ] || fail "the rule's helper is not executable"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/corvel" --version) || fail "installed corvel --version"
[ "$version" = "corvel 1.0.0.1" ] || fail "installed corvel --version says '$version'"

[ "$failed" -eq 0 ] && echo "install tree ok"
exit "$failed"
