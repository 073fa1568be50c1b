// What the dialog knows of the open device's reports: its report layout,
// parsed once when the connection starts, for the receive area's field view
// and the send check.
#pragma once

#include "codec/report_fields.h"
#include "codec/user_fields.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

class ReportFieldView {
 public:
  // The layout of the device behind hDevice, from the descriptor its handle
  // kept (never waits for the device); empty when there is none.
  void Load(HANDLE hDevice);
  const corvel::hidparse::ReportLayout& Layout() const { return m_layout; }

  // The user's fields of the device (set must outlive the view's use of it),
  // shown after the descriptor's.
  void SetUserFields(const corvel::fields::FieldSet& set, WORD wVendorId, WORD wProductId,
                     WORD wVersion);

  // Appends the report's fields ("    X=-3 Y=12 Button1=1 温度=23.45°C\r\n")
  // to text; nothing for a report neither the layout nor the user gives fields. report as ReadFile
  // gave it: byte 0 the report ID, 0 for a device without IDs.
  void AppendFieldLine(const BYTE* report, DWORD count, CString& text) const;

 private:
  corvel::hidparse::ReportLayout m_layout;
  corvel::codec::UserFieldsById m_userFields;
};
