#!/bin/sh
# Starts the program; without a display it runs under Xvfb and says so.
prog="$1"; shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display (DISPLAY / WAYLAND_DISPLAY unset): running under Xvfb"
  exec xvfb-run -a "$prog" "$@"
fi
exec "$prog" "$@"
