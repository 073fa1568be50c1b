/*
 * Parses a device's report descriptor into a layout once, then formats each input report against
 * that layout and the user's fields as one indented line of text.
 */
#include "ui/report_field_view.h"

#include <vector>

#include "codec/report_fields.h"
#include "platform/hid/hid_descriptor.h"

using corvel::hidparse::ReportKind;

void ReportFieldView::Load(HANDLE hDevice) {
  std::vector<BYTE> descriptor;
  // After a failed read the parser gets zero bytes, not a partial descriptor.
  if (!corvel::hid::GetReportDescriptor(hDevice, &descriptor)) descriptor.clear();
  m_layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
}

void ReportFieldView::SetUserFields(const corvel::fields::FieldSet& set, WORD wVendorId,
                                    WORD wProductId, WORD wVersion) {
  m_userFields = corvel::codec::UserFieldsOf(set, wVendorId, wProductId, wVersion);
}

void ReportFieldView::AppendFieldLine(const BYTE* report, DWORD count, CString& text) const {
  const std::string line =
      corvel::codec::FormatFieldLine(m_layout, ReportKind::kInput, m_userFields, report, count);
  // Without this, a report with no fields would leave a blank indented line.
  if (line.empty()) return;
  text += u"    ";
  text += CString::FromUtf8(line);
  text += u"\r\n";
}
