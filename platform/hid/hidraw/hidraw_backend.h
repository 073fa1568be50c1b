// The hidraw backend's row of the backend table (hid_backend.h): Linux's
// hidraw nodes under the roots of hidraw_roots.h. Internal to platform/hid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_hotplug.h"

namespace corvel::hid::hidraw {

std::vector<std::u16string> ListInterfaces();
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts& facts);
void RegisterNamespace();
// A udev monitor (or the kernel's uevent socket where no udev daemon runs),
// on a thread of its own; nullptr when no monitor can be had.
std::unique_ptr<HidHotplugWatch> StartMonitor(HidChangeCallback callback);
// The device path of node name ("hidraw3") under the roots; empty while the
// backend is disabled.
std::u16string PathOfNode(const std::string& name);

}  // namespace corvel::hid::hidraw
