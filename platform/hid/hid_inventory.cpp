/*
 * Describes HID interfaces for a person by joining the backends' own descriptions in table order,
 * and can then test whether this user may open each one. A description comes first without an
 * open; the probe then fills in the open result. When the probe succeeds, the handle's identity
 * replaces the described one; when it fails, the described identity stays. Namespaces are
 * registered before any backend is asked, so the probe's CreateFileW can resolve the paths.
 */
#include "platform/hid/hid_inventory.h"

#include <linux/input.h>

#include <cstdio>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/cstring.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid {
namespace {

// What the device search itself asks of an open handle: the identity from
// HidD_GetAttributes (the ioctl for hidraw), not the description's sysfs text.
void AskOpenHandle(HANDLE h, HidInterfaceInfo& info) {
  HIDD_ATTRIBUTES a{};
  info.identityKnown = HidD_GetAttributes(h, &a) != FALSE;
  // If the attributes cannot be read, the described identity is cleared too, not kept as a
  // fallback.
  info.vendorId = info.identityKnown ? a.VendorID : 0;
  info.productId = info.identityKnown ? a.ProductID : 0;
  info.versionNumber = info.identityKnown ? a.VersionNumber : 0;
  auto object = win32::ReferenceHandle(h);
  // The cast gives null for an object that is not a HID device, and the name then stays as
  // described, as it does when DeviceName has nothing.
  if (auto* device = dynamic_cast<HidIdentity*>(object.get())) {
    if (auto name = device->DeviceName()) info.productName = std::move(*name);
  }
}

// The device search's own first step, so "opens" here means the search
// gets past it.
void CheckProbeOpen(HidInterfaceInfo& info) {
  const std::u16string path = CString::FromUtf8(info.path).str();
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    // Needs the live handle, so it comes before CloseHandle.
    AskOpenHandle(h, info);
    CloseHandle(h);
    info.open = OpenCheck::kOpens;
    info.openError = ERROR_SUCCESS;
    return;
  }
  // Read at once, before another call can replace the last error.
  info.openError = GetLastError();
  switch (info.openError) {
    case ERROR_ACCESS_DENIED:
      info.open = OpenCheck::kPermissionDenied;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      info.open = OpenCheck::kBusy;
      break;
    case ERROR_FILE_NOT_FOUND:
      info.open = OpenCheck::kNoNode;
      break;
    default:
      info.open = OpenCheck::kFailed;
  }
}

}  // namespace

std::string BusName(unsigned bus) {
  switch (bus) {
    case BUS_USB:
      return "USB";
    case BUS_BLUETOOTH:
      return "Bluetooth";
    case BUS_VIRTUAL:
      return "virtual";
    case BUS_I2C:
      return "I2C";
    case BUS_SPI:
      return "SPI";
    case BUS_HOST:
      return "host";
    case BUS_PCI:
      return "PCI";
    case BUS_RS232:
      return "serial";
    case BUS_INTEL_ISHTP:
      return "ISH";
    case BUS_AMD_SFH:
      return "SFH";
    default: {
      char text[16];
      // For a bus without a name above; 0 gives "bus 0x00".
      std::snprintf(text, sizeof text, "bus 0x%02x", bus);
      return text;
    }
  }
}

std::vector<HidInterfaceInfo> DescribeHidInterfaces(const HidFacts& facts) {
  RegisterHidNamespaces();
  std::vector<HidInterfaceInfo> all;
  for (const HidBackendRow& row : HidBackends()) {
    for (auto& info : row.describeInterfaces(facts)) all.push_back(std::move(info));
  }
  return all;
}

std::vector<HidInterfaceInfo> ListHidInterfaceInfo() {
  std::vector<HidInterfaceInfo> all = DescribeHidInterfaces(HidFacts{});
  for (auto& info : all) CheckProbeOpen(info);
  return all;
}

// Asks the backends in turn and stops at the first match, so later ones are not queried. On false,
// *info is untouched.
bool DescribeHidInterface(const std::string& path, HidInterfaceInfo* info) {
  RegisterHidNamespaces();
  for (const HidBackendRow& row : HidBackends()) {
    for (auto& each : row.describeInterfaces(HidFacts{})) {
      if (each.path != path) continue;
      *info = std::move(each);
      return true;
    }
  }
  return false;
}

}  // namespace corvel::hid
