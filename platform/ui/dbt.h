// Device arrival and removal notifications to a window, shaped like
// user32's RegisterDeviceNotificationW and WM_DEVICECHANGE.
#pragma once

#include "platform/hid/setupapi.h"
#include "platform/ui/win_types.h"

using HDEVNOTIFY = void*;
using DWORD_PTR = ULONG_PTR;

// WM_DEVICECHANGE's wParam.
inline constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
inline constexpr UINT DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;
// RegisterDeviceNotificationW's Flags.
inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000;
inline constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x00000004;

// The filter given to RegisterDeviceNotificationW, and the record a
// WM_DEVICECHANGE's lParam points to: dbcc_name runs on past the struct's
// end, zero-terminated (the device path, as SetupDiGetDeviceInterfaceDetailW
// gives it).
struct DEV_BROADCAST_DEVICEINTERFACE_W {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  WCHAR dbcc_name[1];
};
using PDEV_BROADCAST_DEVICEINTERFACE_W = DEV_BROADCAST_DEVICEINTERFACE_W*;

// Makes hRecipient (a window handle) receive WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE in wParam and the
// interface's record in lParam, for every HID interface that comes or goes
// (platform/hid/hid_hotplug.h) while the registration lasts. The filter must
// be a DEV_BROADCAST_DEVICEINTERFACE_W of type DBT_DEVTYP_DEVICEINTERFACE;
// an interface class other than HID's gets no messages, unless Flags holds
// DEVICE_NOTIFY_ALL_INTERFACE_CLASSES. The message is queued from the
// hotplug thread to the UI thread (as PostMessage) and there sent to the
// window, so the record is valid only while its handler runs. Returns the
// registration, or nullptr with ERROR_INVALID_PARAMETER (bad filter or
// flags) or ERROR_INVALID_WINDOW_HANDLE. UI thread; does not wait for any
// device.
HDEVNOTIFY RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags);

// Ends the registration: no WM_DEVICECHANGE of it is sent to the window
// after this returns, including ones already queued. FALSE with
// ERROR_INVALID_HANDLE for one that is not registered. UI thread.
BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle);
