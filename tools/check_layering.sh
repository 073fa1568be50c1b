#!/bin/sh
# ui/, device/ and codec/ use the platform layer only: no Qt, Linux or POSIX
# header may be included there directly.
root=${1:-.}
bad=$(grep -nE '^\s*#\s*include\s*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/|sys/|linux/|unistd\.h|fcntl\.h|poll\.h|pthread\.h|dirent\.h|termios\.h|signal\.h|dlfcn\.h)' \
  -r "$root/ui" "$root/device" "$root/codec" 2>/dev/null)
if [ -n "$bad" ]; then
  echo "platform headers included outside platform/:"
  echo "$bad"
  exit 1
fi
echo "layering ok"
