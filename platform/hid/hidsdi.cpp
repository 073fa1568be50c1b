/*
 * Answers HidD_-style calls by turning the handle into the HidIdentity behind it and passing the
 * request on to that object. The handle is looked up first, so a bad handle is reported ahead of a
 * bad pointer or length. Errors found here set the last error; when the device object's own call
 * fails, the failure is handed on without setting one here.
 */
#include "platform/hid/hidsdi.h"

#include <memory>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace {

// The HID side of an open handle; nullptr with ERROR_INVALID_HANDLE. The
// returned reference keeps the object alive while a call waits on it.
std::shared_ptr<corvel::hid::HidIdentity> ReferenceHidHandle(HANDLE handle) {
  // The cast yields nullptr both for an empty reference and for an object that is not a HID
  // device, so the two cases share one error.
  auto device =
      std::dynamic_pointer_cast<corvel::hid::HidIdentity>(corvel::win32::ReferenceHandle(handle));
  if (device == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return device;
}

// As ReferenceHidHandle, for a call that fills *out: also nullptr, with
// ERROR_INVALID_PARAMETER, when out is nullptr.
std::shared_ptr<corvel::hid::HidIdentity> ReferenceForOutput(HANDLE handle, const void* out) {
  auto device = ReferenceHidHandle(handle);
  // Tested only once the handle has proved good; otherwise this error would replace
  // ERROR_INVALID_HANDLE.
  if (device != nullptr && out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return device;
}

// The common path of the three report calls, which differ only in the request value. A length from
// 1 to kMaxHidReportBytes is accepted, both ends included, and the device object works directly on
// the caller's buffer.
BOOLEAN Request(HANDLE handle, corvel::hid::ReportRequest request, PVOID buffer, ULONG length) {
  const auto device = ReferenceHidHandle(handle);
  if (device == nullptr) return FALSE;
  if (buffer == nullptr || length == 0 || length > kMaxHidReportBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return device->RequestReport(request, static_cast<BYTE*>(buffer), length) ? TRUE : FALSE;
}

}  // namespace

BOOLEAN HidD_GetAttributes(HANDLE HidDeviceObject, PHIDD_ATTRIBUTES Attributes) {
  const auto device = ReferenceHidHandle(HidDeviceObject);
  if (device == nullptr) return FALSE;
  if (Attributes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Filled locally, so the caller's structure stays untouched when the device object fails.
  HIDD_ATTRIBUTES a{};
  if (!device->GetAttributes(&a)) return FALSE;
  // Set after GetAttributes, so that nothing it writes to Size can reach the caller.
  a.Size = sizeof(HIDD_ATTRIBUTES);
  *Attributes = a;
  return TRUE;
}

BOOLEAN HidD_GetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Request(HidDeviceObject, corvel::hid::ReportRequest::kGetFeature, ReportBuffer,
                 ReportBufferLength);
}

BOOLEAN HidD_SetFeature(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Request(HidDeviceObject, corvel::hid::ReportRequest::kSetFeature, ReportBuffer,
                 ReportBufferLength);
}

BOOLEAN HidD_GetInputReport(HANDLE HidDeviceObject, PVOID ReportBuffer, ULONG ReportBufferLength) {
  return Request(HidDeviceObject, corvel::hid::ReportRequest::kGetInput, ReportBuffer,
                 ReportBufferLength);
}

namespace corvel::hid {

bool GetReportDescriptor(HANDLE device, std::vector<BYTE>* descriptor) {
  const auto hid = ReferenceForOutput(device, descriptor);
  if (hid == nullptr) return false;
  *descriptor = hid->ReportDescriptor();
  return true;
}

// The caller gets a share in the layout's ownership, so the layout stays valid after the reference
// to the device is dropped.
bool GetReportLayout(HANDLE device, std::shared_ptr<const hidparse::ReportLayout>* layout) {
  const auto hid = ReferenceForOutput(device, layout);
  if (hid == nullptr) return false;
  *layout = hid->Layout();
  return true;
}

bool GetDeviceOrigin(HANDLE device, HidDeviceOrigin* origin) {
  const auto hid = ReferenceForOutput(device, origin);
  // Origin runs only when both the handle and the output pointer have passed.
  return hid != nullptr && hid->Origin(origin);
}

}  // namespace corvel::hid
