/*
 * Compares a report with the layout declared by the device's descriptor and turns a mismatch into
 * one error line and kExitUsage. The layout comes from the handle and CheckReport classifies the
 * report; the caller sends only on kExitDone.
 */
#include "app/cli/cli_send_check.h"

#include <memory>

#include "app/cli/cli_exit.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidparse/report_check.h"

int RefuseUndeclaredReport(HANDLE h, corvel::hidparse::ReportKind kind,
                           const std::vector<BYTE>& report, const std::string& what,
                           std::ostream& err) {
  std::shared_ptr<const corvel::hidparse::ReportLayout> layout;
  // Without a layout, or with an empty report, there is nothing to compare, so the report is let
  // through.
  if (report.empty() || !corvel::hid::GetReportLayout(h, &layout)) return kExitDone;
  const auto check = corvel::hidparse::CheckReport(*layout, kind, report.data(), report.size());
  const std::string kindName = corvel::hidparse::ReportKindName(kind);
  switch (check.fit) {
    // A descriptor that declares nothing to measure against does not block the report either.
    case corvel::hidparse::ReportFit::kFits:
    case corvel::hidparse::ReportFit::kNothingDeclared:
      return kExitDone;
    case corvel::hidparse::ReportFit::kTooLong:
      // int() makes the stream print the ID as a number instead of a character.
      err << "corvel: " << what << ": report too long: " << check.dataBytes
          << " bytes after the report ID, the device declares " << check.declaredBytes << " for "
          << kindName << " report " << int(check.reportId) << "\n";
      break;
    case corvel::hidparse::ReportFit::kUndeclaredId:
      err << "corvel: " << what << ": the device declares no " << kindName << " report with ID "
          << int(check.reportId) << "\n";
      break;
    case corvel::hidparse::ReportFit::kIdOnUnnumbered:
      err << "corvel: " << what << ": the device has no report IDs: the first byte must be 00\n";
      break;
  }
  return kExitUsage;
}
