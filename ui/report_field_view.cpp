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

void ReportFieldView::AppendFieldLine(const BYTE* report, DWORD count, CString& text) const {
  if (count == 0) return;
  const auto decoded = corvel::hidparse::DecodeReport(m_layout, ReportKind::kInput, report, count);
  const std::string line = corvel::codec::FormatReportFields(m_layout, decoded);
  if (line.empty()) return;
  text += u"    ";
  text += CString::FromUtf8(line);
  text += u"\r\n";
}
