#!/bin/sh
# The Debian package as make package builds it: it holds the program, the
# manual page, the copyright file and the changelog where Debian keeps them.
set -u
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/corvel-package-XXXXXX")
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$out"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no package built"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
failed=0
for f in ./usr/bin/corvel ./usr/lib/corvel/corvel-dialog ./usr/lib/corvel/corvel-plot.so \
         ./usr/share/man/man1/corvel.1.gz ./usr/share/doc/corvel/copyright \
         ./usr/share/doc/corvel/changelog.gz ./usr/lib/udev/rules.d/70-corvel-hidraw.rules; do
  printf '%s\n' "$contents" | grep -qxF "$f" || { echo "FAIL: $f is not in the package"; failed=1; }
done
# The GUI libraries are the dialog module's, and still the package's.
depends=$(dpkg-deb -f "$deb" Depends)
printf '%s' "$depends" | grep -q 'libqt6widgets6' ||
  { echo "FAIL: the package does not depend on Qt's widgets: $depends"; failed=1; }
# The device notifications open libudev, which no binary links.
printf '%s' "$depends" | grep -q 'libudev1' ||
  { echo "FAIL: the package does not depend on libudev: $depends"; failed=1; }
[ "$failed" -eq 0 ] && echo "package ok: $(basename "$deb")"
exit "$failed"
