// The device search written as the program makes it (walk the HID list,
// probe each interface exclusively, compare all three identifiers, open for
// writing then for reading, shared), for the kernel cases. Client code of
// the Windows-shaped calls only.
#pragma once

#include <string>
#include <vector>

#include "platform/hid/hidsdi.h"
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
  for (const std::u16string& path : hid::testing::EnumerateHidPaths()) {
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
      return;
    }
    out->hWrite.Close();
    out->hRead.Close();
  }
}

}  // namespace corvel::kernel_cases
