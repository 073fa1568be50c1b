#include "device/device_search.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/hidsdi.h"
#include "platform/hid/setupapi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"

namespace {

// Both opens of a matching interface use this share mode and these flags.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kOverlappedNormal = FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL;

void CloseAndInvalidate(HANDLE& h) {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

// One candidate's detail record: scratch storage, released whichever way
// the candidate's check ends.
struct FreeDetail {
  void operator()(SP_DEVICE_INTERFACE_DETAIL_DATA_W* p) const { std::free(p); }
};
using DetailRecord = std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_W, FreeDetail>;

// The detail record of the interface, or null when it cannot be had.
DetailRecord QueryDetail(HDEVINFO hDevInfo, SP_DEVICE_INTERFACE_DATA& interfaceData) {
  DWORD requiredSize = 0;
  SetupDiGetDeviceInterfaceDetailW(hDevInfo, &interfaceData, nullptr, 0, &requiredSize, nullptr);
  DetailRecord detail(static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(std::malloc(requiredSize)));
  if (!detail) return nullptr;
  detail->cbSize = kDeviceInterfaceDetailDataSize32;
  if (!SetupDiGetDeviceInterfaceDetailW(hDevInfo, &interfaceData, detail.get(), requiredSize,
                                        nullptr, nullptr))
    return nullptr;
  return detail;
}

// Opens the interface exclusively, reads its identity and compares it with
// the host's fields, read afresh for this candidate. A probe open that
// fails is no match, and nothing is told.
bool IdentityMatches(const WCHAR* devicePath, DeviceSearchHost& host) {
  HANDLE hProbe = CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (hProbe == INVALID_HANDLE_VALUE) return false;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  const BOOL bGotAttributes = HidD_GetAttributes(hProbe, &attributes);

  CString strVendorId, strProductId, strVersion;
  host.GetWantedIdentity(strVendorId, strProductId, strVersion);
  const int vendorId = HexStringToWord(strVendorId);
  const int productId = HexStringToWord(strProductId);
  const int version = HexStringToWord(strVersion);
  CloseHandle(hProbe);
  return bGotAttributes && attributes.VendorID == vendorId && attributes.ProductID == productId &&
         attributes.VersionNumber == version;
}

// Opens the matching interface for writing, then for reading, telling the
// user of each open that fails. True with both handles open; otherwise both
// are closed again.
bool OpenBothWays(const WCHAR* devicePath, DeviceSearchHost& host) {
  DeviceConnection& c = g_DeviceConnection;
  c.hWrite = CreateFileW(devicePath, GENERIC_WRITE, kShareReadWrite, nullptr, OPEN_EXISTING,
                         kOverlappedNormal, nullptr);
  const bool bWriteOpened = c.hWrite != INVALID_HANDLE_VALUE;
  if (!bWriteOpened) host.TellUser(SearchMessage::kWriteOpenFailed);

  c.hRead = CreateFileW(devicePath, GENERIC_READ, kShareReadWrite, nullptr, OPEN_EXISTING,
                        kOverlappedNormal, nullptr);
  if (c.hRead == INVALID_HANDLE_VALUE) {
    host.TellUser(SearchMessage::kReadOpenFailed);
    CloseAndInvalidate(c.hWrite);
    return false;
  }
  if (!bWriteOpened) {
    CloseAndInvalidate(c.hRead);
    return false;
  }
  return true;
}

// Sizes the receive queue for the device's longest input report. A device
// whose descriptor gives no length is sized for hidraw's own limit; the read
// buffer is always the longest report's, so that no report is cut.
void LearnReportLengths(DeviceConnection& c) {
  HIDP_CAPS caps{};
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (HidD_GetPreparsedData(c.hRead, &preparsed)) {
    if (HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) caps = HIDP_CAPS{};
    HidD_FreePreparsedData(preparsed);
  }
  c.dwInputReportLength = caps.InputReportByteLength != 0
                              ? std::min<DWORD>(caps.InputReportByteLength, kMaxHidReportBytes)
                              : kMaxHidReportBytes;
  c.dwOutputReportLength = caps.OutputReportByteLength;
  c.RecvQueue.Reset(RecvQueueCapacityFor(c.dwInputReportLength),
                    RecvQueueBytesFor(c.dwInputReportLength));
}

// Opens devicePath for writing, then for reading, telling the host of each
// open that fails, and sizes the connection from its descriptor.
BOOL OpenDeviceInterface(const WCHAR* devicePath, DeviceSearchHost& host) {
  if (!OpenBothWays(devicePath, host)) return FALSE;
  g_DeviceConnection.strDevicePath = devicePath;
  LearnReportLengths(g_DeviceConnection);
  return TRUE;
}

}  // namespace

CString SearchMessageText(SearchMessage message) {
  switch (message) {
    case SearchMessage::kWriteOpenFailed:
      return u"设备打开写模块失败";
    case SearchMessage::kReadOpenFailed:
      return u"设备打开读模块失败";
    case SearchMessage::kNoneFound:
      break;
  }
  return u"没有找到适合的设备";
}

BOOL FindAndOpenDevice(DeviceSearchHost& host) {
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  HDEVINFO hDevInfo =
      SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);

  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = kDeviceInterfaceDataSize32;
  for (DWORD index = 0;; ++index) {
    if (!SetupDiEnumDeviceInterfaces(hDevInfo, nullptr, &hidGuid, index, &interfaceData)) {
      SetupDiDestroyDeviceInfoList(hDevInfo);
      host.TellUser(SearchMessage::kNoneFound);
      return FALSE;
    }
    const DetailRecord detail = QueryDetail(hDevInfo, interfaceData);
    if (!detail || !host.IsWantedInterface(detail->DevicePath)) continue;
    if (!IdentityMatches(detail->DevicePath, host)) continue;
    if (!OpenDeviceInterface(detail->DevicePath, host)) continue;

    SetupDiDestroyDeviceInfoList(hDevInfo);
    return TRUE;
  }
}

BOOL OpenDeviceInterfaceOneHandle(const WCHAR* devicePath) {
  DeviceConnection& c = g_DeviceConnection;
  // One open where the dialog makes two: hidraw gives each open its own
  // queue of input reports, and the handle's overlapped reads and writes do
  // not wait for each other.
  const HANDLE h = CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr,
                               OPEN_EXISTING, kOverlappedNormal, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  c.hWrite = c.hRead = h;
  c.strDevicePath = devicePath;
  LearnReportLengths(c);
  return TRUE;
}
