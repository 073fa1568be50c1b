// send HEX, and send - for pipelines: one report per line of standard input,
// in one process with one open device.
#include <string>
#include <thread>

#include "app/cli/cli_device.h"
#include "app/cli/cli_read.h"
#include "app/cli/cli_runs.h"
#include "app/cli/cli_send_check.h"
#include "app/cli/cli_values.h"
#include "codec/device_string.h"
#include "platform/win32/win32_error.h"

namespace {

// Used when --timeout is absent; it covers one report's write and reads together, not the whole
// input.
constexpr unsigned kDefaultTimeoutMs = 1000;

// One report written, then --read N input reports, all within --timeout.
int SendOne(const SelectedDevice& device, const std::vector<BYTE>& report, const CliRequest& r,
            unsigned long long* number, const std::string& context, CliStreams& io) {
  const unsigned timeoutMs = r.timeoutMs.value_or(kDefaultTimeoutMs);
  // Taken once and handed to both the write and the reads: if the write uses 300 of 1000 ms, the
  // reads have 700 left.
  const CliDeadline deadline = DeadlineAfter(timeoutMs);
  if (const int rc =
          RefuseUndeclaredReport(device.WriteHandle(), corvel::hidparse::ReportKind::kOutput,
                                 report, context + "send", io.err);
      rc != kExitDone) {
    return rc;
  }
  DWORD error = ERROR_SUCCESS;
  if (!WriteReportBy(device.WriteHandle(), report, deadline, &error)) {
    // The deadline passing has its own message and exit code; other errors go through
    // ReportDeviceError.
    if (error == ERROR_SEM_TIMEOUT) {
      io.err << "corvel: " << context
             << "timeout: the device did not take the output report within " << timeoutMs
             << " ms\n";
      return kExitTimeout;
    }
    return ReportDeviceError(io.err, context + "send", error);
  }
  if (!r.count) return kExitDone;
  return ReadReports(device.ReadHandle(), r, r.count, deadline, timeoutMs, number, context, io);
}

}  // namespace

int RunSend(const CliRequest& r, CliStreams& io) {
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  // One counter for the whole run, passed by address, so the numbering of input reports can go on
  // from one line to the next.
  unsigned long long number = 1;
  if (!r.reportsFromInput) return SendOne(device, r.report, r, &number, "", io);

  std::string line;
  bool first = true;
  for (unsigned long lineNo = 1; std::getline(io.in, line); ++lineNo) {
    if (IsBlankLine(line)) continue;
    const std::string context = "line " + std::to_string(lineNo) + ": ";
    std::vector<BYTE> report;
    std::string problem;
    if (!ParseReport(line, &report, &problem)) {
      io.err << "corvel: send: " << context << EscapeDeviceString(problem) << "\n";
      return kExitUsage;
    }
    // Pauses only between reports: three reports with 100 ms make two pauses, none before the
    // first or after the last.
    if (!first && r.intervalMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(*r.intervalMs));
    first = false;
    // The first failure ends the run with its code; later lines are not read, and reports already
    // sent stay sent.
    if (const int rc = SendOne(device, report, r, &number, context, io); rc != kExitDone) return rc;
  }
  return kExitDone;
}
