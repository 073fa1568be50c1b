// Where the hidraw backend looks for interfaces, an extension of this
// backend only: another sysfs tree and node folder, or nowhere at all (so
// that a process on the simulated backend sees only simulated devices).
#pragma once

#include <string>

namespace corvel::hid::hidraw {

struct Roots {
  // false: no hidraw interface is listed and no hidraw path is claimed.
  bool enabled = true;
  std::string sys = "/sys";  // enumerates sys/class/hidraw
  std::string dev = "/dev";  // opens dev/hidrawN
};

// Applies to every later enumeration and CreateFileW; handles already open
// are left alone. Any thread.
void SetRoots(Roots roots);

}  // namespace corvel::hid::hidraw
