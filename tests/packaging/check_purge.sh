#!/bin/sh
# Purging the package takes the one-device rules corvel --udev-rule --install
# wrote and leaves every other rule: the package's postrm, run in a mount
# namespace of its own over a scratch /etc/udev/rules.d (77: cannot make one).
set -u
postrm=$1
if [ "${CORVEL_IN_NAMESPACE:-}" != 1 ]; then
  CORVEL_IN_NAMESPACE=1 exec unshare -m "$0" "$@" 2>/dev/null || exit 77
fi
mount --make-rprivate / && mount -t tmpfs tmpfs /etc/udev/rules.d || exit 77
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# udevadm told nothing: the host's udev is not ours to reload.
printf '#!/bin/sh\nexit 0\n' >"$fake/udevadm" && chmod +x "$fake/udevadm"
rules=/etc/udev/rules.d
printf '# Written by corvel --udev-rule 0483 5750: ...\nSUBSYSTEM=="hidraw"\n' >"$rules/70-corvel-0483-5750.rules"
printf '# Written by corvel --udev-rule 1209 ABCD: ...\n' >"$rules/70-corvel-1209-ABCD.rules"
printf '# the administrator own rule of that name\n' >"$rules/70-corvel-0483-5751.rules"
printf '# Written by corvel --udev-rule 0483 5750: ...\n' >"$rules/70-corvel-hidraw.rules"
printf 'SUBSYSTEM=="hidraw"\n' >"$rules/99-other.rules"
PATH="$fake:$PATH" sh "$postrm" remove || { echo "FAIL: postrm remove"; exit 1; }
[ "$(ls "$rules" | wc -l)" -eq 5 ] || { echo "FAIL: remove took rules: $(ls "$rules")"; exit 1; }
PATH="$fake:$PATH" sh "$postrm" purge || { echo "FAIL: postrm purge"; exit 1; }
left=$(ls "$rules" | tr '\n' ' ')
[ "$left" = "70-corvel-0483-5751.rules 70-corvel-hidraw.rules 99-other.rules " ] ||
  { echo "FAIL: after purge: $left"; exit 1; }
echo "purge ok"
