/*
 * Starts one overlapped write or read on the device handle, waits for it no longer than its
 * deadline, and prints input reports. WriteReportBy and ReadReportBy take the same path: a fresh
 * Transfer, the call, a return at once when it completed or failed outright, and Finish when it is
 * pending. A deadline is a point in time, so one from DeadlineAfter can bound several transfers in
 * a row.
 */
#include "app/cli/cli_transfer.h"

#include <algorithm>

#include "app/cli/cli_json.h"
#include "codec/descriptor_text.h"
#include "codec/hex_codec.h"
#include "codec/report_length_mark.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

// An OVERLAPPED with its own event, for one transfer.
class Transfer {
 public:
  // Manual reset (TRUE), so the wait in Finish leaves the event signalled for GetOverlappedResult,
  // which may wait on it again.
  Transfer() { m_ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Transfer() { CloseHandle(m_ov.hEvent); }
  // The system writes to m_ov at its address until the transfer ends, and a copy would close the
  // event twice.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  OVERLAPPED* Get() { return &m_ov; }

 private:
  OVERLAPPED m_ov{};
};

DWORD WaitTime(const CliDeadline& deadline) {
  if (!deadline) return INFINITE;
  // Rounded up: with 0.3 ms left this waits 1 ms instead of giving up early. A deadline already
  // passed gives 0, which just polls the event.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - CliClock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// Waits for the transfer on ov until the deadline.
bool Finish(HANDLE h, OVERLAPPED* ov, const CliDeadline& deadline, DWORD* bytes, DWORD* error) {
  const bool late = WaitForSingleObject(ov->hEvent, WaitTime(deadline)) != WAIT_OBJECT_0;
  // Naming ov leaves other transfers on h alone. The cancel is a mere request: GetOverlappedResult
  // with TRUE then waits for the real end, and until that the buffer and the OVERLAPPED must stay
  // alive.
  if (late) CancelIoEx(h, ov);
  // A transfer that completed just before the cancel still counts: a report
  // read then is printed, not lost.
  if (GetOverlappedResult(h, ov, bytes, TRUE)) return true;
  *error = late && GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_SEM_TIMEOUT : GetLastError();
  return false;
}

}  // namespace

CliDeadline DeadlineAfter(std::optional<unsigned> ms) {
  if (!ms) return std::nullopt;
  return CliClock::now() + std::chrono::milliseconds(*ms);
}

bool WriteReportBy(HANDLE h, const std::vector<BYTE>& report, const CliDeadline& deadline,
                   DWORD* error) {
  Transfer transfer;
  DWORD bytes = 0;
  if (WriteFile(h, report.data(), static_cast<DWORD>(report.size()), &bytes, transfer.Get())) {
    return true;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    *error = GetLastError();
    return false;
  }
  return Finish(h, transfer.Get(), deadline, &bytes, error);
}

bool ReadReportBy(HANDLE h, BYTE* buffer, const CliDeadline& deadline, DWORD* bytes, DWORD* error) {
  Transfer transfer;
  if (ReadFile(h, buffer, kInputReportBufferBytes, bytes, transfer.Get())) {
    return true;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    *error = GetLastError();
    return false;
  }
  return Finish(h, transfer.Get(), deadline, bytes, error);
}

std::unique_ptr<BYTE[]> InputReportBuffer() {
  return std::make_unique_for_overwrite<BYTE[]>(kInputReportBufferBytes);
}

void PrintReport(std::ostream& out, ReportFormat format, unsigned long long n, const BYTE* bytes,
                 DWORD count, const corvel::hidparse::ReportLayout& layout,
                 const CliFields* fields) {
  using corvel::hidparse::ReportKind;
  const auto at = std::chrono::system_clock::now();
  // Past the longest report the kernel passes only a simulated device can go.
  const bool cut = count > kMaxReadReportBytes;
  // cut is taken before this clamp: a count of kMaxReadReportBytes + 1 sets it, and the extra byte
  // is then left out of what is printed.
  count = std::min(count, kMaxReadReportBytes);
  switch (format) {
    case ReportFormat::kDialog:
      out << "[" << n << "] ----->" << RenderReceivedBytes(bytes, count, TRUE).ToUtf8()
          << ReportLengthMark(layout, bytes, count, cut).ToUtf8() << "\n";
      if (fields != nullptr) {
        if (const std::string line = fields->Line(ReportKind::kInput, bytes, count); !line.empty())
          out << "    " << line << "\n";
      }
      break;
    case ReportFormat::kPlain:
      out << corvel::codec::HexBytes(bytes, count) << "\n";
      break;
    case ReportFormat::kJson: {
      std::string members;
      if (const std::uint32_t declared = DeclaredLengthExceeded(layout, bytes, count);
          declared != 0)
        members += ", \"longer_than_declared\": " + std::to_string(declared);
      if (cut) members += ", \"cut\": true";
      if (fields != nullptr)
        members += ", \"fields\": " + fields->Json(ReportKind::kInput, bytes, count);
      out << FormatReportJson(static_cast<int>(n), at, bytes, count, members) << "\n";
      break;
    }
  }
  // Flushed per report, so a reader on a pipe sees it without waiting for more output.
  out.flush();
}
