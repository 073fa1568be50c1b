// Client-side helpers for the HID tests of the platform calls: the interface
// walk, the two kinds of open (exclusive probe, shared), RAII for handles and
// events. The program's own search is tested through FindAndOpenDevice.
#pragma once

#include <string>
#include <vector>

#include "platform/hid/hidsdi.h"
#include "platform/hid/setupapi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"

namespace corvel::hid::testing {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE v) : h(v) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { CloseHandle(h); }
  bool IsSet() const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

// The device paths, walked with the record sizes the program uses.
inline std::vector<std::u16string> EnumerateHidPaths() {
  std::vector<std::u16string> paths;
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (list == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize32;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &guid, i, &data); ++i) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr);
    std::vector<BYTE> block(size);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
    detail->cbSize = kDeviceInterfaceDetailDataSize32;
    if (SetupDiGetDeviceInterfaceDetailW(list, &data, detail, size, nullptr, nullptr)) {
      paths.emplace_back(detail->DevicePath);
    }
  }
  SetupDiDestroyDeviceInfoList(list);
  return paths;
}

inline HANDLE OpenProbe(const std::u16string& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, nullptr);
}

inline HANDLE OpenShared(const std::u16string& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace corvel::hid::testing
