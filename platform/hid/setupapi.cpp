/*
 * Takes a snapshot of HID device paths and hands it out behind a handle. The list is filled once
 * from the backend rows and is const afterwards, so an index keeps its meaning while devices come
 * and go. A caller creates the list, walks it by index to fill an interface record, trades that
 * record for a path (size query first, then the copy) and destroys the list.
 */
#include "platform/hid/setupapi.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid {
namespace {

constexpr GUID kHidGuid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

class DeviceInfoList final : public win32::KernelObject {
 public:
  DeviceInfoList(GUID cls, std::vector<std::u16string> paths)
      : m_class(cls), m_paths(std::move(paths)) {}
  const GUID& Class() const { return m_class; }
  const std::vector<std::u16string>& Paths() const { return m_paths; }

 private:
  const GUID m_class;
  const std::vector<std::u16string> m_paths;
};

// The returned shared_ptr keeps the list alive for the rest of the call, even if another thread
// destroys the handle meanwhile. On null the last error is already set, so callers just return
// FALSE.
std::shared_ptr<DeviceInfoList> ReferenceList(HDEVINFO h) {
  auto list = win32::ReferenceHandleAs<DeviceInfoList>(h);
  if (!list) SetLastError(ERROR_INVALID_HANDLE);
  return list;
}

// CreateFileW learns the device paths as soon as this file is linked in.
const bool g_registered = (RegisterHidNamespaces(), true);

}  // namespace

}  // namespace corvel::hid

using namespace corvel::hid;

void HidD_GetHidGuid(LPGUID HidGuid) {
  if (HidGuid) *HidGuid = kHidGuid;
}

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  if (!(Flags & DIGCF_DEVICEINTERFACE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  if (ClassGuid == nullptr || Enumerator != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Repeated here although g_registered does it too: a call made during another file's static
  // initialization may come before that initializer.
  RegisterHidNamespaces();
  std::vector<std::u16string> paths;
  if (*ClassGuid == kHidGuid) {
    // Row order, then the order within a row, fixes what each MemberIndex means for this list.
    for (const HidBackendRow& row : HidBackends()) {
      for (auto& p : row.listInterfaces()) paths.push_back(std::move(p));
    }
  }
  return corvel::win32::InsertHandle(
      std::make_shared<DeviceInfoList>(*ClassGuid, std::move(paths)));
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  auto list = ReferenceList(DeviceInfoSet);
  if (!list) return FALSE;
  if (DeviceInfoData != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (DeviceInterfaceData == nullptr || DeviceInterfaceData->cbSize != kDeviceInterfaceDataSize32) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // Another class GUID ends the enumeration like an index past the end, so a caller's loop stops
  // normally in both cases.
  if (InterfaceClassGuid == nullptr || !(*InterfaceClassGuid == list->Class()) ||
      MemberIndex >= list->Paths().size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  DeviceInterfaceData->InterfaceClassGuid = list->Class();
  DeviceInterfaceData->Flags = SPINT_ACTIVE;
  // Stored one-based, so a zeroed record cannot pass for the first entry: index 0 is kept as 1,
  // index 2 as 3.
  DeviceInterfaceData->Reserved = static_cast<ULONG_PTR>(MemberIndex) + 1;
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                      PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, LPDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  auto list = ReferenceList(DeviceInfoSet);
  if (!list) return FALSE;
  if (DeviceInfoData != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // With three entries, 1 to 3 pass, while 0 and 4 are refused before the subtraction and indexing
  // below.
  if (DeviceInterfaceData == nullptr || DeviceInterfaceData->Reserved == 0 ||
      DeviceInterfaceData->Reserved > list->Paths().size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((DeviceInterfaceDetailData == nullptr) != (DeviceInterfaceDetailDataSize == 0)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  const std::u16string& path = list->Paths()[DeviceInterfaceData->Reserved - 1];
  const std::size_t pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  const std::size_t pathBytes = (path.size() + 1) * sizeof(WCHAR);
  // The terminator is counted: a path of 10 characters needs 4 + 11 * 2 = 26 bytes.
  const auto required = static_cast<DWORD>(pathOffset + pathBytes);
  if (RequiredSize) *RequiredSize = required;
  // Comes before the cbSize check, so a size query does not dereference the null record.
  if (DeviceInterfaceDetailData == nullptr || DeviceInterfaceDetailDataSize < required) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (DeviceInterfaceDetailData->cbSize != kDeviceInterfaceDetailDataSize32) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // Byte copy: the path runs past the declared one-element array.
  auto* out = reinterpret_cast<BYTE*>(DeviceInterfaceDetailData) + pathOffset;
  std::memcpy(out, path.c_str(), pathBytes);
  return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // Confirms that the handle gives a DeviceInfoList before anything is removed.
  if (!ReferenceList(DeviceInfoSet)) return FALSE;
  return corvel::win32::RemoveHandle(DeviceInfoSet) ? TRUE : FALSE;
}
