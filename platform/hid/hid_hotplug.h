// Backend extension: HID interfaces arriving and going as they happen, from
// a hotplug source (hidraw: a udev monitor, or the kernel's uevent socket
// where no udev daemon runs; simulated: SimDevice::Add and Remove). The
// dialog framework turns it into WM_DEVICECHANGE (platform/ui/dbt.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvel::hid {

struct HidInterfaceChange {
  bool arrived = false;  // false: the interface went away
  std::u16string path;   // as SetupDiGetDeviceInterfaceDetailW gives it
};

using HidChangeCallback = std::function<void(const HidInterfaceChange&)>;

// Ends its watch when destroyed; no callback runs after the destructor has
// returned (it waits for one that is running).
class HidHotplugWatch {
 public:
  virtual ~HidHotplugWatch() = default;
};

// Starts watching. The callback runs on the watch's own thread for hidraw
// interfaces and on the adding or removing thread for simulated ones; it
// must not block and must not destroy its own watch. A hidraw arrival is
// told once its node can be opened (udev: after its rules have run). Never
// null: where no hidraw source can be had, only simulated changes come.
std::unique_ptr<HidHotplugWatch> WatchHidInterfaces(HidChangeCallback callback);

}  // namespace corvel::hid
