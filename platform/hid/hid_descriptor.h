// Backend extension: the report descriptor itself, which HID.DLL only hands
// over parsed. For showing it to a person (corvel descriptor).
#pragma once

#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::hid {

// The report descriptor of the device behind an open HID handle (any
// access), byte for byte as the device declared it (hidraw: HIDIOCGRDESC, at
// most 4096 bytes). false with ERROR_INVALID_HANDLE (not an open HID handle),
// ERROR_INVALID_PARAMETER (descriptor nullptr) or ERROR_DEVICE_NOT_CONNECTED.
// Makes two ioctls; does not wait for the device.
bool GetReportDescriptor(HANDLE device, std::vector<BYTE>* descriptor);

}  // namespace corvel::hid
