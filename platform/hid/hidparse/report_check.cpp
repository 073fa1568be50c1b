/*
 * Sorts a report into one outcome by a chain of tests in which the first match wins: whether the
 * kind is declared, then the ID, then the length.
 */
#include "platform/hid/hidparse/report_check.h"

#include <algorithm>

namespace corvel::hidparse {

ReportCheck CheckReport(const ReportLayout& layout, ReportKind kind, const std::uint8_t* report,
                        std::size_t length) {
  ReportCheck check;
  check.reportId = length == 0 ? 0 : report[0];
  check.dataBytes = length == 0 ? 0 : length - 1;
  // A report of zero bits counts as not declared, here and in the ID test below.
  const bool anyDeclared =
      std::any_of(layout.reports.begin(), layout.reports.end(),
                  [&](const Report& r) { return r.kind == kind && r.bits != 0; });
  if (!anyDeclared) {
    check.fit = ReportFit::kNothingDeclared;
  } else if (!layout.numbered && check.reportId != 0) {
    check.fit = ReportFit::kIdOnUnnumbered;
  } else if (const Report* r = layout.Find(check.reportId, kind);
             r == nullptr || r->bits == 0 || (layout.numbered && check.reportId == 0)) {
    check.fit = ReportFit::kUndeclaredId;
  } else {
    // Both sizes leave out the ID byte, so nine bytes given fit eight declared.
    check.declaredBytes = r->DataBytes();
    check.fit = check.dataBytes > check.declaredBytes ? ReportFit::kTooLong : ReportFit::kFits;
  }
  return check;
}

}  // namespace corvel::hidparse
