#include "device/device_search.h"

#include <cstdlib>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "platform/hid/hidsdi.h"
#include "platform/hid/setupapi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "ui/corvel_dlg.h"

namespace {

// Both opens of a matching interface use this share mode and these flags.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kOverlappedNormal = FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL;

void CloseAndInvalidate(HANDLE& h) {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL FindAndOpenDevice(CCorvelDlg* pDlg) {
  DeviceConnection& c = g_DeviceConnection;
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  HDEVINFO hDevInfo =
      SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);

  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = kDeviceInterfaceDataSize32;
  for (DWORD index = 0;; ++index) {
    if (!SetupDiEnumDeviceInterfaces(hDevInfo, nullptr, &hidGuid, index, &interfaceData)) {
      SetupDiDestroyDeviceInfoList(hDevInfo);
      pDlg->MessageBox(u"没有找到适合的设备");
      return FALSE;
    }

    DWORD requiredSize = 0;
    SetupDiGetDeviceInterfaceDetailW(hDevInfo, &interfaceData, nullptr, 0, &requiredSize, nullptr);
    auto* pDetail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(std::malloc(requiredSize));
    if (pDetail == nullptr) continue;
    pDetail->cbSize = kDeviceInterfaceDetailDataSize32;
    if (!SetupDiGetDeviceInterfaceDetailW(hDevInfo, &interfaceData, pDetail, requiredSize, nullptr,
                                          nullptr)) {
      std::free(pDetail);
      continue;
    }

    HANDLE hProbe = CreateFileW(pDetail->DevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (hProbe == INVALID_HANDLE_VALUE) {
      std::free(pDetail);
      continue;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    const BOOL bGotAttributes = HidD_GetAttributes(hProbe, &attributes);

    // Read afresh for every candidate.
    pDlg->UpdateData(TRUE);
    const int vendorId = HexStringToWord(pDlg->m_strVendorId);
    const int productId = HexStringToWord(pDlg->m_strProductId);
    const int version = HexStringToWord(pDlg->m_strVersion);
    CloseHandle(hProbe);
    if (!bGotAttributes || attributes.VendorID != vendorId || attributes.ProductID != productId ||
        attributes.VersionNumber != version) {
      std::free(pDetail);
      continue;
    }

    c.hWrite = CreateFileW(pDetail->DevicePath, GENERIC_WRITE, kShareReadWrite, nullptr,
                           OPEN_EXISTING, kOverlappedNormal, nullptr);
    const bool bWriteOpened = c.hWrite != INVALID_HANDLE_VALUE;
    if (!bWriteOpened) pDlg->MessageBox(u"设备打开写模块失败");

    c.hRead = CreateFileW(pDetail->DevicePath, GENERIC_READ, kShareReadWrite, nullptr,
                          OPEN_EXISTING, kOverlappedNormal, nullptr);
    if (c.hRead == INVALID_HANDLE_VALUE) {
      pDlg->MessageBox(u"设备打开读模块失败");
      CloseAndInvalidate(c.hWrite);
      std::free(pDetail);
      continue;
    }
    if (!bWriteOpened) {
      CloseAndInvalidate(c.hRead);
      std::free(pDetail);
      continue;
    }

    SetupDiDestroyDeviceInfoList(hDevInfo);
    std::free(pDetail);
    return TRUE;
  }
}
