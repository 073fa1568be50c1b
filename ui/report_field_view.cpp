#include "ui/report_field_view.h"

#include <vector>

#include "codec/report_fields.h"
#include "platform/hid/hid_descriptor.h"

using corvel::hidparse::ReportKind;

void ReportFieldView::Load(HANDLE hDevice) {
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(hDevice, &descriptor)) descriptor.clear();
  m_layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
}

void ReportFieldView::SetUserFields(const corvel::fields::FieldSet& set, WORD wVendorId,
                                    WORD wProductId, WORD wVersion) {
  for (std::size_t id = 0; id < m_userFields.size(); ++id) {
    m_userFields[id] = corvel::fields::FieldsFor(set, wVendorId, wProductId, wVersion,
                                                 static_cast<std::uint8_t>(id));
  }
}

void ReportFieldView::AppendFieldLine(const BYTE* report, DWORD count, CString& text) const {
  if (count == 0) return;
  const auto decoded = corvel::hidparse::DecodeReport(m_layout, ReportKind::kInput, report, count);
  std::string line = corvel::codec::FormatReportFields(m_layout, decoded);
  const std::string user =
      corvel::fields::FormatUserFieldWords(m_userFields[report[0]], report, count);
  if (!line.empty() && !user.empty()) line += ' ';
  line += user;
  if (line.empty()) return;
  text += u"    ";
  text += CString::FromUtf8(line);
  text += u"\r\n";
}
