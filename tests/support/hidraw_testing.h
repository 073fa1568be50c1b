// Where tests point the hidraw backend: a sysfs tree of their own, or
// nowhere, so that only simulated devices are seen.
#pragma once

#include <string>

namespace corvel::hid::hidraw::testing {

// Enumerate sysRoot/class/hidraw and open devRoot/hidrawN instead of /sys
// and /dev.
void SetHidrawRoots(const std::string& sysRoot, const std::string& devRoot);

// No hidraw interfaces are listed and no hidraw path is opened.
void DisableHidraw();

// Back to /sys and /dev.
void RestoreHidrawDefaults();

}  // namespace corvel::hid::hidraw::testing
