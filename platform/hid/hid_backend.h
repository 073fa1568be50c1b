// What the SetupAPI/HID calls need of each backend. Internal to platform/hid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/hid_hotplug.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidsdi.h"

namespace corvel::hid {

// Implemented by each backend's file objects, next to win32::FileObject.
class HidIdentity {
 public:
  virtual ~HidIdentity() = default;
  // FALSE and SetLastError on failure.
  virtual bool GetAttributes(HIDD_ATTRIBUTES* attributes) = 0;
  // The device's report descriptor, as the device gives it.
  virtual std::vector<std::uint8_t> ReportDescriptor() const = 0;
  // The name the device gave, as the kernel holds it (device-supplied, raw);
  // nullopt when the backend has nothing better than its description.
  virtual std::optional<std::string> DeviceName() { return std::nullopt; }
};

// The present interfaces' device paths, in list order.
std::vector<std::u16string> ListHidrawInterfaces();
std::vector<std::u16string> ListSimInterfaces();

// The same interfaces, in the same order, described for a person; the open
// check is left to the caller (ListHidInterfaceInfo).
std::vector<HidInterfaceInfo> DescribeHidrawInterfaces();
std::vector<HidInterfaceInfo> DescribeSimInterfaces();

// Registers the backends' device namespaces with CreateFileW; idempotent.
void RegisterHidNamespaces();
void RegisterHidrawNamespace();
void RegisterSimNamespace();

// Hotplug (hid_hotplug.h): every watch hears of a simulated interface's
// change, on the calling thread.
void NotifySimInterfaceChange(const HidInterfaceChange& change);
// One watch's hidraw source, running the callback on a thread of its own
// until destroyed; nullptr when no monitor can be had.
std::unique_ptr<HidHotplugWatch> StartHidrawMonitor(HidChangeCallback callback);
// The device path of hidraw node name ("hidraw3") under the backend's
// roots; empty while the hidraw backend is disabled.
std::u16string HidrawPathOfNode(const std::string& name);

}  // namespace corvel::hid
