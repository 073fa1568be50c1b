// Lists the HID interfaces of this machine with their vendor ID, product ID
// and version number, found and read through the program's own calls.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/hid/hidsdi.h"
#include "platform/hid/setupapi.h"
#include "platform/win32/cstring.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

// Walks the present HID interfaces by index and prints one line for each whose path can be read,
// then the total. An interface that cannot be opened or asked still gets its line, with the error
// code, and the walk goes on. The exit code is 1 only when there is no list to walk.
int main() {
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // Failure is INVALID_HANDLE_VALUE here, not null.
  if (list == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hid_list: no interface list (error %u)\n", GetLastError());
    return 1;
  }
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize32;
  DWORD count = 0;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &guid, i, &data); ++i) {
    DWORD size = 0;
    // With no buffer this call just reports the size needed; it is expected to fail, so its result
    // is not looked at.
    SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr);
    std::vector<BYTE> block(size);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
    // The size of the fixed structure, not of the block; the block's size is passed separately.
    detail->cbSize = kDeviceInterfaceDetailDataSize32;
    if (!SetupDiGetDeviceInterfaceDetailW(list, &data, detail, size, nullptr, nullptr)) continue;
    // Counted before the open, so the total includes interfaces that cannot be opened.
    ++count;
    const std::string path = CString(detail->DevicePath).ToUtf8();
    // Access 0 would do on Windows; hidraw needs read access to ask.
    HANDLE h = CreateFileW(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    HIDD_ATTRIBUTES attr{};
    if (h == INVALID_HANDLE_VALUE) {
      std::printf("%s  (cannot open: error %u)\n", path.c_str(), GetLastError());
      continue;
    }
    if (HidD_GetAttributes(h, &attr)) {
      std::printf("%s  VID %04X  PID %04X  version %04X\n", path.c_str(), attr.VendorID,
                  attr.ProductID, attr.VersionNumber);
    } else {
      std::printf("%s  (no attributes: error %u)\n", path.c_str(), GetLastError());
    }
    CloseHandle(h);
  }
  SetupDiDestroyDeviceInfoList(list);
  std::printf("%u HID interface(s)\n", count);
  return 0;
}
