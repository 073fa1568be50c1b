// A HID device's identity, shaped like HID.DLL's HidD_ calls.
#pragma once

#include "platform/hid/setupapi.h"
#include "platform/win32/windows_types.h"

using BOOLEAN = BYTE;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;
using PVOID = void*;

struct HIDD_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

// The HID interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}.
void HidD_GetHidGuid(LPGUID HidGuid);

// The identity of the device behind an open HID handle (any access). Sets
// Size to sizeof(HIDD_ATTRIBUTES). VendorID and ProductID are the device's;
// VersionNumber is the device release number (bcdDevice) of the USB device,
// for a hidraw interface not on USB the input device's version where the
// kernel offers one, else 0. FALSE with ERROR_INVALID_HANDLE (not an open HID
// handle), ERROR_INVALID_PARAMETER (Attributes nullptr),
// ERROR_DEVICE_NOT_CONNECTED (device gone) or the device's own error. Reads
// sysfs and makes one ioctl; does not wait for the device.
BOOLEAN HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes);

// Reports on request, over the device's control channel rather than its
// interrupt endpoints. Byte 0 of ReportBuffer is the report ID (0 for a device
// without numbered reports), the report's data follows; ReportBufferLength
// counts that byte. The handle may be opened with any access. All three block
// until the device answers or the kernel gives up (usbhid and uhid: 5 s);
// overlapped handles make no difference, as on Windows.
//
// HidD_GetFeature and HidD_GetInputReport fill ReportBuffer; where the device
// answers with fewer bytes than asked, the rest is zeroed (Windows always
// hands over the declared length). HidD_SetFeature sends the buffer as it is.
// FALSE with:
//   ERROR_INVALID_HANDLE        not an open HID handle
//   ERROR_INVALID_PARAMETER     ReportBuffer nullptr, or a length of 0 or over
//                               kMaxHidReportBytes (the kernel's largest report)
//   ERROR_BROKEN_PIPE           the device refused the request (it stalled the
//                               control transfer: no such report)
//   ERROR_SEM_TIMEOUT           the device did not answer in time (usbhid; uhid
//                               reports a missed answer as ERROR_GEN_FAILURE)
//   ERROR_DEVICE_NOT_CONNECTED  the device is gone
//   ERROR_GEN_FAILURE           any other failure of the device (EIO)
// Difference from Windows: HidD_GetInputReport reaches the kernel's
// get-report for input reports, which kernels before 5.11 lack
// (ERROR_INVALID_PARAMETER there).
BOOLEAN HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength);
BOOLEAN HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength);
BOOLEAN HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength);

// The longest report the kernel passes in either direction, report ID
// included (HID_MAX_BUFFER_SIZE); every buffer and limit of the program uses it.
inline constexpr ULONG kMaxHidReportBytes = 16384;
// The longest input report a read gives: the report ID byte (0 for a device
// without IDs) and, after it, as many bytes as the kernel passes at most.
inline constexpr ULONG kMaxReadReportBytes = kMaxHidReportBytes + 1;

// The device's report descriptor, digested for HidP_GetCaps (hidpi.h).
// TRUE with *PreparsedData set (release it with HidD_FreePreparsedData);
// FALSE with ERROR_INVALID_HANDLE (not an open HID handle),
// ERROR_INVALID_PARAMETER (PreparsedData nullptr). Any access; does not wait
// for the device (hidraw: the descriptor read when the handle was opened).
struct HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = HIDP_PREPARSED_DATA*;
BOOLEAN HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData);
// FALSE when PreparsedData is not from HidD_GetPreparsedData (or released).
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData);
