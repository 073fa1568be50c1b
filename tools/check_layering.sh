#!/bin/sh
# Dependencies point down:
# - ui/, device/ and codec/ use the platform layer only: no Qt, Linux or
#   POSIX header may be included there directly;
# - device/, codec/ and platform/ include nothing from ui/ or app/;
# - device/ and codec/ include nothing of the dialog framework (platform/ui/);
# - the program includes nothing of the test support (tests/);
# - codec/ includes nothing of device/, and of platform/hid/ only the
#   descriptor model (platform/hid/hidparse/);
# - the platform folders among themselves: win32/ includes no other platform
#   folder, hid/ not the dialog framework (platform/ui/), and the descriptor
#   model (platform/hid/hidparse/) nothing outside itself;
# - the plotting library is the plot window's alone (platform/ui/
#   plot_window_impl.cpp, in the plot module), so the dialog starts without it.
root=${1:-.}
status=0
report() {
  if [ -n "$2" ]; then
    echo "$1:"
    echo "$2"
    status=1
  fi
}
report "platform headers included outside platform/" "$(grep -nE '^\s*#\s*include\s*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/|sys/|linux/|unistd\.h|fcntl\.h|poll\.h|pthread\.h|dirent\.h|termios\.h|signal\.h|dlfcn\.h)' \
  -r "$root/ui" "$root/device" "$root/codec" 2>/dev/null)"
report "includes running up into ui/ or app/" "$(grep -nE '^\s*#\s*include\s*"(ui|app)/' \
  -r "$root/device" "$root/codec" "$root/platform" 2>/dev/null)"
report "the dialog framework included below the dialogs" "$(grep -nE '^\s*#\s*include\s*"platform/ui/' \
  -r "$root/device" "$root/codec" 2>/dev/null)"
report "test support included by the program" "$(grep -nE '^\s*#\s*include\s*"tests/' \
  -r "$root/app" "$root/ui" "$root/device" "$root/codec" "$root/platform" 2>/dev/null)"
report "device/ included by codec/" "$(grep -nE '^\s*#\s*include\s*"device/' \
  -r "$root/codec" 2>/dev/null)"
report "the HID layer included by codec/ beyond the descriptor model" \
  "$(grep -nE '^\s*#\s*include\s*"platform/hid/' -r "$root/codec" 2>/dev/null |
    grep -vE '"platform/hid/hidparse/')"
report "platform/win32/ including another platform folder" \
  "$(grep -nE '^\s*#\s*include\s*"platform/(hid|ui)/' -r "$root/platform/win32" 2>/dev/null)"
report "platform/hid/ including the dialog framework" \
  "$(grep -nE '^\s*#\s*include\s*"platform/ui/' -r "$root/platform/hid" 2>/dev/null)"
report "the descriptor model including anything outside itself" \
  "$(grep -nE '^\s*#\s*include\s*["<]' -r "$root/platform/hid/hidparse" 2>/dev/null |
    grep -E '#\s*include\s*"' | grep -vE '"platform/hid/hidparse/')"
report "the plotting library included outside the plot module's code" \
  "$(grep -nE '^\s*#\s*include\s*[<"]qcustomplot' -r "$root/app" "$root/ui" "$root/device" \
    "$root/codec" "$root/platform" 2>/dev/null | grep -v 'platform/ui/plot_window_impl\.cpp:')"
[ $status -eq 0 ] && echo "layering ok"
exit $status
