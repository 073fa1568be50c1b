// The device search written as the program makes it (walk the HID list,
// probe each interface exclusively, compare all three identifiers, open for
// writing then for reading, shared), for the kernel cases. Client code of
// the Windows-shaped calls only.
#pragma once

#include <string>
#include <vector>

#include "platform/hid/hidsdi.h"
#include "platform/hid/setupapi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "tests/platform/hid/hid_client.h"

namespace corvel::kernel_cases {

struct SearchResult {
  hid::testing::Handle hWrite, hRead;
  std::u16string path;               // of the interface opened; empty: none found
  std::vector<DWORD> probeFailures;  // GetLastError of each probe open that failed
};

inline void FindAndOpen(WORD vid, WORD pid, WORD version, SearchResult* out) {
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize32;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &guid, i, &data); ++i) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr);
    std::vector<BYTE> block(size);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
    detail->cbSize = kDeviceInterfaceDetailDataSize32;
    if (!SetupDiGetDeviceInterfaceDetailW(list, &data, detail, size, nullptr, nullptr)) continue;
    const std::u16string path = detail->DevicePath;
    HANDLE probe = hid::testing::OpenProbe(path);
    if (probe == INVALID_HANDLE_VALUE) {
      out->probeFailures.push_back(GetLastError());
      continue;
    }
    HIDD_ATTRIBUTES attr{};
    const bool match = HidD_GetAttributes(probe, &attr) && attr.VendorID == vid &&
                       attr.ProductID == pid && attr.VersionNumber == version;
    CloseHandle(probe);
    if (!match) continue;
    out->hWrite.h = hid::testing::OpenShared(path, GENERIC_WRITE);
    out->hRead.h = hid::testing::OpenShared(path, GENERIC_READ);
    if (out->hWrite.valid() && out->hRead.valid()) {
      out->path = path;
      break;
    }
    out->hWrite.Close();
    out->hRead.Close();
  }
  SetupDiDestroyDeviceInfoList(list);
}

}  // namespace corvel::kernel_cases
