/*
 * Reads input reports from a device and prints each as it arrives. RunRead loads the field
 * settings before it opens the device, so an error there is reported without opening it.
 * ReadReports then loops under one deadline for the whole run, not one per report, and its result
 * is the exit code.
 */
#include "app/cli/cli_read.h"

#include <memory>

#include "app/cli/cli_device.h"
#include "app/cli/cli_runs.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/win32/win32_error.h"

using corvel::hidparse::ReportKind;

// number is advanced for each report printed, so a caller can number on across several calls;
// context is put into the error messages.
int ReadReports(HANDLE hRead, const CliRequest& r, std::optional<unsigned> count,
                const CliDeadline& deadline, unsigned timeoutMs, unsigned long long* number,
                const std::string& context, CliStreams& io, const CliFields* fields) {
  const std::unique_ptr<BYTE[]> buffer = InputReportBuffer();
  // The descriptor's layout tells a report longer than declared, with or
  // without --decode.
  std::shared_ptr<const corvel::hidparse::ReportLayout> ownLayout;
  // Without a readable layout the reports are still printed, against an empty layout.
  if (fields == nullptr && !corvel::hid::GetReportLayout(hRead, &ownLayout)) {
    ownLayout = std::make_shared<const corvel::hidparse::ReportLayout>();
  }
  const corvel::hidparse::ReportLayout& layout = fields != nullptr ? fields->Layout() : *ownLayout;
  for (unsigned n = 0; !count || n < *count; ++n) {
    DWORD bytes = 0, error = ERROR_SUCCESS;
    if (!ReadReportBy(hRead, buffer.get(), deadline, &bytes, &error)) {
      if (error != ERROR_SEM_TIMEOUT) return ReportDeviceError(io.err, context + "read", error);
      if (!count) return kExitDone;  // the time given for reading is over
      // With a count, running out of time is a failure: two reports of five give "2 of 5" and the
      // timeout code.
      io.err << "corvel: " << context << "timeout: " << n << " of " << *count
             << " input report(s) came within " << timeoutMs << " ms\n";
      return kExitTimeout;
    }
    PrintReport(io.out, r.format, (*number)++, buffer.get(), bytes, layout, fields);
  }
  return kExitDone;
}

int RunRead(const CliRequest& r, CliStreams& io) {
  CliFields fields;
  if (const int rc = fields.Load(r, io.err); rc != kExitDone) return rc;
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  if (r.decode) {
    // The device's layout must be in place before ReadReports asks fields for it.
    if (const int rc = fields.SetDevice(device.ReadHandle(), ReportKind::kInput, io.err);
        rc != kExitDone)
      return rc;
  }
  unsigned long long number = 1;
  // The deadline is made only now, so time spent opening the device does not count against it.
  return ReadReports(device.ReadHandle(), r, r.count, DeadlineAfter(r.timeoutMs),
                     r.timeoutMs.value_or(0), &number, "", io, r.decode ? &fields : nullptr);
}
