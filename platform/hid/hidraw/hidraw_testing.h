// Test-only control of the hidraw backend: where it looks for sysfs and the
// device nodes, or whether it looks at all (so that tests of the simulated
// backend see only simulated devices).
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
