// Feature reports and the input get-report, through the kernel's control
// requests.
#include "app/cli/cli_feature.h"

#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_runs.h"
#include "app/cli/cli_send_check.h"
#include "codec/descriptor_text.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/win32_error.h"

namespace {

// The length of report id of the kind asked for, with its ID byte, from the
// descriptor; 0 when the descriptor declares no such report.
DWORD DeclaredLength(HANDLE h, BYTE reportId, bool feature) {
  std::shared_ptr<const corvel::hidparse::ReportLayout> layout;
  if (!corvel::hid::GetReportLayout(h, &layout)) return 0;
  using corvel::hidparse::ReportKind;
  const auto* report = layout->Find(reportId, feature ? ReportKind::kFeature : ReportKind::kInput);
  // One is added for the ID byte, so 8 data bytes give 9. A report without data bytes counts as
  // undeclared and gives 0, which the caller turns into an error.
  return report == nullptr || report->DataBytes() == 0 ? 0 : report->DataBytes() + 1;
}

int GetReport(const CliRequest& r, CliStreams& io, bool feature) {
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  std::vector<BYTE> report;
  // The get requests go through the write handle. The bytes are printed only on success; on
  // failure GetReportOf has already written its line to err.
  const int rc = GetReportOf(device.WriteHandle(), r.reportId, feature, r.length, &report, io.err);
  if (rc == kExitDone) io.out << corvel::codec::HexBytes(report.data(), report.size()) << "\n";
  return rc;
}

}  // namespace

int GetReportOf(HANDLE h, BYTE reportId, bool feature, std::optional<DWORD> length,
                std::vector<BYTE>* report, std::ostream& err) {
  const std::string what =
      std::string(feature ? "get-feature " : "get-input ") + std::to_string(reportId);
  // A given length is used as it stands, without consulting the descriptor, so a report the
  // descriptor leaves out can still be requested. A length of 0 from either source stops below,
  // which guarantees that the buffer has room for the ID byte.
  const DWORD n = length ? *length : DeclaredLength(h, reportId, feature);
  if (n == 0) {
    err << "corvel: " << what << ": the report descriptor declares no "
        << (feature ? "feature" : "input") << " report " << int(reportId) << "; give --length\n";
    return kExitDeviceIo;
  }
  // The ID in byte 0 tells the HID call which report to fetch, so it must be set before the
  // request. The rest starts as zeros.
  report->assign(n, 0);
  (*report)[0] = reportId;
  const BOOLEAN ok =
      feature ? HidD_GetFeature(h, report->data(), n) : HidD_GetInputReport(h, report->data(), n);
  if (!ok) return ReportDeviceError(err, what, GetLastError());
  return kExitDone;
}

// The report is taken by value because HidD_SetFeature wants a writable buffer. It must hold at
// least the ID byte, since report[0] is read at once.
int SetFeatureOf(HANDLE h, std::vector<BYTE> report, std::ostream& err) {
  const std::string what = "set-feature " + std::to_string(report[0]);
  // The check against the descriptor comes before the send, so a refused report never reaches the
  // device.
  if (const int rc =
          RefuseUndeclaredReport(h, corvel::hidparse::ReportKind::kFeature, report, what, err);
      rc != kExitDone) {
    return rc;
  }
  if (!HidD_SetFeature(h, report.data(), static_cast<ULONG>(report.size()))) {
    return ReportDeviceError(err, "set-feature " + std::to_string(report[0]), GetLastError());
  }
  return kExitDone;
}

int RunGetFeature(const CliRequest& r, CliStreams& io) { return GetReport(r, io, true); }
int RunGetInput(const CliRequest& r, CliStreams& io) { return GetReport(r, io, false); }

int RunSetFeature(const CliRequest& r, CliStreams& io) {
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  return SetFeatureOf(device.WriteHandle(), r.report, io.err);
}
