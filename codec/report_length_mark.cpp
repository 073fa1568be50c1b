/*
 * Picks the note for an overlong input report, testing for a cut read first and only then
 * comparing against the layout.
 */
#include "codec/report_length_mark.h"

#include "platform/hid/hidparse/report_check.h"

std::uint32_t DeclaredLengthExceeded(const corvel::hidparse::ReportLayout& layout,
                                     const BYTE* report, DWORD count) {
  using namespace corvel::hidparse;
  // A report of no bytes is no report; the check would read it as a lone 0.
  if (count == 0) return 0;
  const ReportCheck check = CheckReport(layout, ReportKind::kInput, report, count);
  // A fit other than kTooLong gives 0, which ReportLengthMark takes as nothing to say.
  return check.fit == ReportFit::kTooLong ? check.declaredBytes : 0;
}

CString ReportLengthMark(const corvel::hidparse::ReportLayout& layout, const BYTE* report,
                         DWORD count, bool bCut) {
  CString mark;
  // Testing count keeps count - 1 from wrapping at zero; 65 bytes with the ID are told as 64.
  if (bCut && count != 0) {
    mark.Format(u" [报告长于 %u 字节，其后的字节未读出]", static_cast<unsigned>(count - 1));
  } else if (const std::uint32_t declared = DeclaredLengthExceeded(layout, report, count);
             declared != 0) {
    mark.Format(u" [报告长于设备声明的 %u 字节]", static_cast<unsigned>(declared));
  }
  return mark;
}
