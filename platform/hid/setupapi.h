// The list of present HID interfaces, shaped like SetupAPI's device
// interface calls. The list holds the hidraw interfaces of this machine
// first, in sysfs device-path order, then the simulated devices that were set
// up, in the order they were added (platform/hid/sim/sim_device.h).
#pragma once

#include <cstring>

#include "platform/win32/windows_types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
  friend bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
  }
};
using LPGUID = GUID*;

using HDEVINFO = void*;
using PCWSTR = const WCHAR*;

inline constexpr DWORD DIGCF_PRESENT = 0x00000002;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;
inline constexpr DWORD SPINT_ACTIVE = 0x00000001;

// cbSize must be 28, the record's size in the 32-bit build this program's
// callers were written for (the record here is larger on 64 bits).
struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;  // which entry of the list this is
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;
inline constexpr DWORD kDeviceInterfaceDataSize32 = 28;

// A variable-length record: DevicePath runs on past the end of the struct, to
// the size the first SetupDiGetDeviceInterfaceDetailW call reports. cbSize
// must be 6 (the 32-bit size of the fixed part).
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;
inline constexpr DWORD kDeviceInterfaceDetailDataSize32 = 6;

struct SP_DEVINFO_DATA;  // never used: always pass nullptr
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

// A snapshot of the present interfaces of class ClassGuid: an HID class GUID
// gives the HID interfaces, any other GUID an empty list. Flags must hold
// DIGCF_DEVICEINTERFACE (else ERROR_INVALID_FLAGS); only present interfaces
// exist here, so DIGCF_PRESENT changes nothing. Enumerator must be nullptr
// (else ERROR_INVALID_PARAMETER); hwndParent is ignored. Returns the list
// (release it with SetupDiDestroyDeviceInfoList), or INVALID_HANDLE_VALUE.
// Reads sysfs; does not open any device.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                              DWORD Flags);

// Fills DeviceInterfaceData with the entry at MemberIndex (0, 1, 2, ...).
// FALSE with ERROR_NO_MORE_ITEMS past the last entry (or for another class
// GUID), ERROR_INVALID_HANDLE for a list that is not open,
// ERROR_INVALID_USER_BUFFER when DeviceInterfaceData is nullptr or its cbSize
// is not 28, ERROR_NOT_SUPPORTED when DeviceInfoData is not nullptr.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);

// The entry's device path. With DeviceInterfaceDetailData nullptr and size 0:
// FALSE with ERROR_INSUFFICIENT_BUFFER and *RequiredSize set (the size query).
// With a record of at least that size whose cbSize is 6: TRUE, DevicePath
// zero-terminated, *RequiredSize set if given. Errors: ERROR_INSUFFICIENT_BUFFER
// (too small), ERROR_INVALID_USER_BUFFER (wrong cbSize, or a record given with
// size 0 / none given with a size), ERROR_INVALID_PARAMETER (interface data not
// from this list), ERROR_INVALID_HANDLE, ERROR_NOT_SUPPORTED (DeviceInfoData
// not nullptr).
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, LPDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);

// Releases the list. FALSE with ERROR_INVALID_HANDLE when it is not open.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
