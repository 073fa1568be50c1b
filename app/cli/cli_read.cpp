#include "app/cli/cli_read.h"

#include "app/cli/cli_device.h"
#include "app/cli/cli_runs.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/win32/win32_error.h"

int ReadReports(HANDLE hRead, const CliRequest& r, std::optional<unsigned> count,
                const CliDeadline& deadline, unsigned timeoutMs, unsigned long long* number,
                const std::string& context, CliStreams& io) {
  std::vector<BYTE> buffer = InputReportBuffer();
  // For the fields of --decode and for telling a report longer than declared.
  corvel::hidparse::ReportLayout layout;
  if (std::vector<BYTE> descriptor; corvel::hid::GetReportDescriptor(hRead, &descriptor)) {
    layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
  }
  for (unsigned n = 0; !count || n < *count; ++n) {
    DWORD bytes = 0, error = ERROR_SUCCESS;
    if (!ReadReportBy(hRead, buffer, deadline, &bytes, &error)) {
      if (error != ERROR_SEM_TIMEOUT) return ReportDeviceError(io.err, context + "read", error);
      if (!count) return kExitDone;  // the time given for reading is over
      io.err << "corvel: " << context << "timeout: " << n << " of " << *count
             << " input report(s) came within " << timeoutMs << " ms\n";
      return kExitTimeout;
    }
    PrintReport(io.out, r.format, (*number)++, buffer.data(), bytes, layout, r.decode);
  }
  return kExitDone;
}

int RunRead(const CliRequest& r, CliStreams& io) {
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  unsigned long long number = 1;
  return ReadReports(device.ReadHandle(), r, r.count, DeadlineAfter(r.timeoutMs),
                     r.timeoutMs.value_or(0), &number, "", io);
}
