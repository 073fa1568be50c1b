// A HID device's identity, shaped like HID.DLL's HidD_ calls.
#pragma once

#include "platform/hid/setupapi.h"
#include "platform/win32/windows_types.h"

using BOOLEAN = BYTE;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;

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
