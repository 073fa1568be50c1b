// A HID device's report lengths, shaped like HID.DLL's HidP_GetCaps over
// the preparsed data of HidD_GetPreparsedData (hidsdi.h). Both backends
// answer from the device's report descriptor (hidraw: HIDIOCGRDESC, read
// when the handle was opened; simulated: one made from its configuration).
#pragma once

#include "platform/hid/hidsdi.h"

using NTSTATUS = std::int32_t;
using USAGE = USHORT;

inline constexpr NTSTATUS HIDP_STATUS_SUCCESS = 0x00110000;
inline constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = static_cast<NTSTATUS>(0xC0110001);

// What the program needs of the device's capabilities. The byte lengths
// count the report ID byte, also for a device without numbered reports
// (where it is 0): an 8-byte report has length 9. 0 when the device has no
// report of that kind. Difference from Windows: the link collection, button
// and value counts are not given.
struct HIDP_CAPS {
  USAGE Usage;
  USAGE UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
};
using PHIDP_CAPS = HIDP_CAPS*;

// HIDP_STATUS_SUCCESS with *Capabilities filled, or
// HIDP_STATUS_INVALID_PREPARSED_DATA when PreparsedData is not from
// HidD_GetPreparsedData (or Capabilities is nullptr). Pure.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities);
