#include "platform/hid/hidsdi.h"

#include "platform/hid/hid_backend.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

BOOLEAN HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
  auto object = corvel::win32::ReferenceHandle(HidDeviceObject);
  auto* device = dynamic_cast<corvel::hid::HidIdentity*>(object.get());
  if (device == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Attributes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HIDD_ATTRIBUTES a{};
  if (!device->GetAttributes(&a)) return FALSE;
  a.Size = sizeof(HIDD_ATTRIBUTES);
  *Attributes = a;
  return TRUE;
}
