/*
 * Measures an outgoing report against the declared layout; the first rule that settles the matter
 * returns, with the ID and data length already filled in.
 */
#include "device/send_check.h"

using corvel::hidparse::Report;
using corvel::hidparse::ReportKind;
using corvel::hidparse::ReportLayout;

SendCheck CheckReportToSend(const ReportLayout& layout, ReportKind kind, const std::uint8_t* report,
                            std::size_t length) {
  SendCheck check;
  check.reportId = length == 0 ? 0 : report[0];
  check.dataBytes = length == 0 ? 0 : length - 1;
  bool declaresKind = false;
  for (const Report& r : layout.reports) {
    // A numbered device's fields before its first ID belong to no report.
    if (r.kind == kind && !(layout.numbered && r.id == 0)) declaresKind = true;
  }
  if (!declaresKind || length == 0) return check;  // kUnchecked
  if (!layout.numbered && check.reportId != 0) {
    check.code = SendCheckCode::kNotZeroFirst;
    return check;
  }
  const Report* declared = layout.Find(check.reportId, kind);
  // Find may match fields declared before the first ID, so ID 0 is refused on a numbered device
  // even then.
  if (declared == nullptr || (layout.numbered && check.reportId == 0)) {
    check.code = SendCheckCode::kUndeclaredReportId;
    return check;
  }
  check.declaredBytes = declared->DataBytes();
  // With 8 bytes declared, a length of 10 leaves 9 data bytes, kTooLong; a length of 5 leaves 4,
  // kFits.
  check.code =
      check.dataBytes > check.declaredBytes ? SendCheckCode::kTooLong : SendCheckCode::kFits;
  return check;
}
