// Backend extension: the report descriptor itself, which HID.DLL only hands
// over parsed. For showing it to a person (corvel descriptor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/windows_types.h"

namespace corvel::hid {

// The report descriptor of the device behind an open HID handle (any
// access), byte for byte as the device declared it (hidraw: as HIDIOCGRDESC
// gave it when the node was opened, at most hidparse::kMaxDescriptorBytes,
// so also after the device is gone). false with ERROR_INVALID_HANDLE (not an open HID handle)
// or ERROR_INVALID_PARAMETER (descriptor nullptr). Does not wait.
bool GetReportDescriptor(HANDLE device, std::vector<BYTE>* descriptor);

// That descriptor's layout, the one HidP_GetCaps and the hidraw backend's
// report numbering read: parsed once when a hidraw node is opened, shared by
// every caller after. Errors as GetReportDescriptor (layout nullptr:
// ERROR_INVALID_PARAMETER). Does not wait.
bool GetReportLayout(HANDLE device, std::shared_ptr<const hidparse::ReportLayout>* layout);

// Where the device is, for a recording's header: the kernel's bus number
// (BUS_USB 3, BUS_BLUETOOTH 5, BUS_VIRTUAL 6, BUS_I2C 0x18), its name and its
// physical path (hidraw: HIDIOCGRAWINFO, HIDIOCGRAWNAME, HIDIOCGRAWPHYS;
// "" where the kernel has none). Errors as GetReportDescriptor; also
// ERROR_DEVICE_NOT_CONNECTED once a hidraw device is gone. Does not wait.
struct HidDeviceOrigin {
  std::uint16_t bus = 0;
  std::string name;
  std::string phys;
};
bool GetDeviceOrigin(HANDLE device, HidDeviceOrigin* origin);

}  // namespace corvel::hid
