// One report at a time to or from the device, each bounded by a deadline, and
// the one way the commands print an input report.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/cli/cli_fields.h"
#include "app/cli/cli_request.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/windows_types.h"

using CliClock = std::chrono::steady_clock;
using CliDeadline = std::optional<CliClock::time_point>;  // nullopt: none

CliDeadline DeadlineAfter(std::optional<unsigned> ms);

// Writes one output report. true once the device took it; false with *error:
// ERROR_SEM_TIMEOUT when the deadline passed (the write cancelled, not sent
// later), or the write's own error.
bool WriteReportBy(HANDLE h, const std::vector<BYTE>& report, const CliDeadline& deadline,
                   DWORD* error);

// Reads one input report into buffer, of kInputReportBufferBytes (room for
// the kernel's largest report, the leading 0 of an unnumbered one, and one
// byte to tell a longer one). Errors as for WriteReportBy.
inline constexpr DWORD kInputReportBufferBytes = kMaxReadReportBytes + 1;
bool ReadReportBy(HANDLE h, BYTE* buffer, const CliDeadline& deadline, DWORD* bytes, DWORD* error);
// Left unwritten: a read fills what it reports, and 16 KiB zeroed would be
// most of the memory a command touches.
std::unique_ptr<BYTE[]> InputReportBuffer();

// One line: report number n in the format asked for; flushed. A report
// longer than layout declares for its ID ends with its mark, and in JSON
// gains "longer_than_declared" (the declared length); one longer than the
// kernel's longest is printed cut, marked as such ("cut": true). With fields
// (read --decode) the dialog form is followed by an indented line of the
// report's fields and JSON gains "fields"; plain stays the bytes alone.
void PrintReport(std::ostream& out, ReportFormat format, unsigned long long n, const BYTE* bytes,
                 DWORD count, const corvel::hidparse::ReportLayout& layout,
                 const CliFields* fields = nullptr);
