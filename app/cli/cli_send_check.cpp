#include "app/cli/cli_send_check.h"

#include "app/cli/cli_exit.h"
#include "device/send_check.h"
#include "platform/hid/hid_descriptor.h"

int RefuseUndeclaredReport(HANDLE h, corvel::hidparse::ReportKind kind,
                           const std::vector<BYTE>& report, const std::string& what,
                           std::ostream& err) {
  std::vector<BYTE> descriptor;
  if (report.empty() || !corvel::hid::GetReportDescriptor(h, &descriptor)) return kExitDone;
  const auto layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
  const SendCheck check = CheckReportToSend(layout, kind, report.data(), report.size());
  const std::string kindName = corvel::hidparse::ReportKindName(kind);
  switch (check.code) {
    case SendCheckCode::kFits:
    case SendCheckCode::kUnchecked:
      return kExitDone;
    case SendCheckCode::kTooLong:
      err << "corvel: " << what << ": report too long: " << check.dataBytes
          << " bytes after the report ID, the device declares " << check.declaredBytes << " for "
          << kindName << " report " << int(check.reportId) << "\n";
      break;
    case SendCheckCode::kUndeclaredReportId:
      err << "corvel: " << what << ": the device declares no " << kindName << " report with ID "
          << int(check.reportId) << "\n";
      break;
    case SendCheckCode::kNotZeroFirst:
      err << "corvel: " << what << ": the device has no report IDs: the first byte must be 00\n";
      break;
  }
  return kExitUsage;
}
