// Backend extension: the report descriptor itself, which HID.DLL only hands
// over parsed. For showing it to a person (corvel descriptor).
#pragma once

#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::hid {

// The report descriptor of the device behind an open HID handle (any
// access), byte for byte as the device declared it (hidraw: as HIDIOCGRDESC
// gave it when the node was opened, at most hidparse::kMaxDescriptorBytes,
// so also after the device is gone). false with ERROR_INVALID_HANDLE (not an open HID handle)
// or ERROR_INVALID_PARAMETER (descriptor nullptr). Does not wait.
bool GetReportDescriptor(HANDLE device, std::vector<BYTE>* descriptor);

}  // namespace corvel::hid
