/*
 * Replaces the whole Roots value on each call, so nothing set by an earlier call carries over into
 * the next.
 */
#include "tests/support/hidraw_testing.h"

#include <utility>

#include "platform/hid/hidraw/hidraw_roots.h"

namespace corvel::hid::hidraw::testing {

void SetHidrawRoots(const std::string& sysRoot, const std::string& devRoot) {
  SetRoots(Roots{true, sysRoot, devRoot});
}

void DisableHidraw() {
  Roots none;
  none.enabled = false;
  SetRoots(std::move(none));
}

void RestoreHidrawDefaults() { SetRoots(Roots{}); }

}  // namespace corvel::hid::hidraw::testing
