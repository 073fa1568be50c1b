#!/bin/sh
# cmake --install into a scratch prefix: exactly the binary and its dialog
# module, the desktop
# entry, the icons (each PNG as large as its folder says), the udev rule and
# the helper it runs, the manual page and the Debian copyright and changelog;
# the desktop entry names what was installed, the manual page renders
# cleanly, the changelog's version is the program's, and the installed
# binary runs.
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/corvel-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; failed=1; }
failed=0

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

sizes="16 24 32 48 64 96 128 256"
expected="bin/corvel
lib/corvel/corvel-dialog
lib/corvel/corvel-plot.so
lib/udev/corvel-vendor-hid
lib/udev/rules.d/70-corvel-hidraw.rules
share/applications/corvel.desktop
share/doc/corvel/changelog.gz
share/doc/corvel/copyright
share/icons/hicolor/scalable/apps/corvel.svg
share/man/man1/corvel.1.gz"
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

# The manual page: no groff warnings, every command and exit code in it.
man="$prefix/share/man/man1/corvel.1.gz"
if [ -f "$man" ]; then
  warnings=$(gzip -dc "$man" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "corvel.1 has groff warnings: $warnings"
  text=$(gzip -dc "$man" | groff -man -Tascii -P-cbou 2>/dev/null)
  for word in list send read get-feature set-feature get-input descriptor decode --fields \
              "FIELD FILES" --simulate \
              --vid --path --serial --timeout "EXIT STATUS" PERMISSIONS 70-corvel-hidraw.rules; do
    printf '%s' "$text" | grep -qF -- "$word" || fail "corvel.1 does not mention $word"
  done
fi
changelog="$prefix/share/doc/corvel/changelog.gz"
if [ -f "$changelog" ]; then
  gzip -dc "$changelog" >"$prefix/changelog"
  clversion=$(dpkg-parsechangelog -l "$prefix/changelog" -S Version 2>&1) || fail "changelog: $clversion"
  [ "corvel $clversion" = "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/corvel" --version)" ] ||
    fail "changelog version $clversion is not the program's"
  rm -f "$prefix/changelog"
fi
grep -q '^Format: .*copyright-format/1.0/' "$prefix/share/doc/corvel/copyright" &&
  grep -q '^Files: \*' "$prefix/share/doc/corvel/copyright" &&
  grep -q '^License: ' "$prefix/share/doc/corvel/copyright" ||
  fail "copyright is not in the machine-readable format"

[ "$failed" -eq 0 ] && echo "install tree ok"
exit "$failed"
