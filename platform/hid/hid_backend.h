// What the SetupAPI/HID calls need of each backend. Internal to platform/hid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidsdi.h"

namespace corvel::hid {

// The requests of HidD_GetFeature, HidD_SetFeature and HidD_GetInputReport.
enum class ReportRequest { kGetFeature, kSetFeature, kGetInput };

// Implemented by each backend's file objects, next to win32::FileObject.
// The bool calls return false and set the last error on failure.
class HidIdentity {
 public:
  virtual ~HidIdentity() = default;
  virtual bool GetAttributes(HIDD_ATTRIBUTES* attributes) = 0;
  // buffer[0] is the report ID; length (1 to kMaxHidReportBytes) counts it.
  // Gets fill the whole buffer, zero-padded after what the device gave.
  virtual bool RequestReport(ReportRequest request, BYTE* buffer, DWORD length) = 0;
  // The device's report descriptor, as the device gives it.
  virtual std::vector<std::uint8_t> ReportDescriptor() const = 0;
  // Its layout. Parsed at each call here; a backend whose descriptor is
  // fixed when the handle opens keeps the one it parsed then.
  virtual std::shared_ptr<const hidparse::ReportLayout> Layout() const {
    const std::vector<std::uint8_t> d = ReportDescriptor();
    return std::make_shared<const hidparse::ReportLayout>(
        hidparse::ParseReportLayout(d.data(), d.size()));
  }
  // The name the device gave, as the kernel holds it (device-supplied, raw);
  // nullopt when the backend has nothing better than its description.
  virtual std::optional<std::string> DeviceName() { return std::nullopt; }
  // As GetDeviceOrigin (hid_descriptor.h) gives it.
  virtual bool Origin(HidDeviceOrigin* origin) = 0;
};

// One row per transport: its listing, its identity for a person and its
// device namespace (opening). The rows are in hid_backends.cpp, in list
// order; a new transport is one folder and one row, and one more in
// hid_hotplug.cpp's sources if it tells arrivals and removals.
struct HidBackendRow {
  const char* name;
  // The present interfaces' device paths, in list order.
  std::vector<std::u16string> (*listInterfaces)();
  // The same interfaces, in the same order, described for a person with at
  // least the facts asked for; the open check is left to the caller
  // (ListHidInterfaceInfo).
  std::vector<HidInterfaceInfo> (*describeInterfaces)(const HidFacts& facts);
  // Registers the transport's device paths with CreateFileW.
  void (*registerNamespace)();
};

const std::vector<HidBackendRow>& HidBackends();

// Registers every backend's namespace with CreateFileW; idempotent.
void RegisterHidNamespaces();

}  // namespace corvel::hid
