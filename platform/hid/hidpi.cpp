/*
 * Hands out heap records that hold a device's parsed layout and answers capability queries from
 * them. HidD_GetPreparsedData makes a record and enters it in g_live, HidP_GetCaps reads it, and
 * HidD_FreePreparsedData takes it out and deletes it; g_liveMutex guards the set.
 */
#include "platform/hid/hidpi.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

// Shares ownership of the layout, so the layout lasts at least as long as the record.
struct HIDP_PREPARSED_DATA {
  std::shared_ptr<const corvel::hidparse::ReportLayout> layout;
};

namespace {

// The records handed out and not yet freed, so that a stray pointer is told
// apart from a live one.
std::mutex g_liveMutex;
std::set<const HIDP_PREPARSED_DATA*> g_live;

// Compares the address without reading through it; null is never in the set.
bool IsLive(const HIDP_PREPARSED_DATA* p) {
  std::lock_guard lock(g_liveMutex);
  return g_live.count(p) != 0;
}

// 70000 becomes 65535, where a bare cast would leave 4464.
USHORT ClampToUshort(std::uint32_t n) {
  return static_cast<USHORT>(std::min<std::uint32_t>(n, 0xFFFF));
}

}  // namespace

BOOLEAN HidD_GetPreparsedData(HANDLE HidDeviceObject, PHIDP_PREPARSED_DATA* PreparsedData) {
  auto object = corvel::win32::ReferenceHandle(HidDeviceObject);
  auto* device = dynamic_cast<corvel::hid::HidIdentity*>(object.get());
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (PreparsedData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* data = new HIDP_PREPARSED_DATA{device->Layout()};
  {
    std::lock_guard lock(g_liveMutex);
    g_live.insert(data);
  }
  *PreparsedData = data;
  return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA PreparsedData) {
  {
    std::lock_guard lock(g_liveMutex);
    // Erase and test are one step under the lock, so of two frees of the same record only one goes
    // on to delete.
    if (g_live.erase(PreparsedData) == 0) return FALSE;
  }
  delete PreparsedData;
  return TRUE;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities) {
  if (Capabilities == nullptr || !IsLive(PreparsedData)) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  using corvel::hidparse::ReportKind;
  const corvel::hidparse::ReportLayout& l = *PreparsedData->layout;
  *Capabilities =
      HIDP_CAPS{l.Usage(), l.UsagePage(), ClampToUshort(l.MaxReportBytes(ReportKind::kInput)),
                ClampToUshort(l.MaxReportBytes(ReportKind::kOutput)),
                ClampToUshort(l.MaxReportBytes(ReportKind::kFeature))};
  return HIDP_STATUS_SUCCESS;
}
