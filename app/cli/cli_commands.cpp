#include "app/cli/cli_commands.h"

#include <chrono>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/device_list.h"
#include "codec/descriptor_text.h"
#include "codec/hex_codec.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using Command = CliRequest::Command;

constexpr unsigned kDefaultSendTimeoutMs = 1000;

// An OVERLAPPED with its own event, for one transfer at a time.
class Transfer {
 public:
  Transfer() { m_ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Transfer() { CloseHandle(m_ov.hEvent); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  OVERLAPPED* Get() { return &m_ov; }

 private:
  OVERLAPPED m_ov{};
};

// Milliseconds until deadline for a wait; INFINITE without one.
DWORD WaitTime(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// Waits for the transfer on ov until the deadline. true with *bytes when it
// completed; false with *error (ERROR_SEM_TIMEOUT when the time ran out and
// the transfer was cancelled).
bool Finish(HANDLE h, OVERLAPPED* ov, const std::optional<Clock::time_point>& deadline,
            DWORD* bytes, DWORD* error) {
  const bool late = WaitForSingleObject(ov->hEvent, WaitTime(deadline)) != WAIT_OBJECT_0;
  if (late) CancelIoEx(h, ov);
  // A transfer that completed just before the cancel still counts: a report
  // read then is printed, not lost.
  if (GetOverlappedResult(h, ov, bytes, TRUE)) return true;
  *error = late && GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_SEM_TIMEOUT : GetLastError();
  return false;
}

// Prints input reports from hRead as they come, until count of them or the
// deadline. Exit code: done, timeout (count not reached), device error.
int ReadReports(HANDLE hRead, const CliRequest& r, const std::optional<Clock::time_point>& deadline,
                std::ostream& out, std::ostream& err) {
  const std::optional<unsigned>& count = r.count;
  // Room for the kernel's largest report and the leading 0 of an unnumbered one.
  std::vector<BYTE> buffer(kMaxHidReportBytes + 1);
  Transfer transfer;
  for (unsigned n = 1; !count || n <= *count; ++n) {
    DWORD bytes = 0, error = ERROR_SUCCESS;
    bool done =
        ReadFile(hRead, buffer.data(), static_cast<DWORD>(buffer.size()), &bytes, transfer.Get());
    if (!done && GetLastError() != ERROR_IO_PENDING) {
      return ReportDeviceError(err, "read", GetLastError());
    }
    if (!done && !Finish(hRead, transfer.Get(), deadline, &bytes, &error)) {
      if (error != ERROR_SEM_TIMEOUT) return ReportDeviceError(err, "read", error);
      if (!count) return kExitDone;  // the time given for reading is over
      err << "corvel: timeout: " << n - 1 << " of " << *count << " input report(s) came within "
          << r.timeoutMs.value_or(kDefaultSendTimeoutMs) << " ms\n";
      return kExitTimeout;
    }
    const auto at = std::chrono::system_clock::now();
    switch (r.format) {
      case ReportFormat::kDialog:
        out << "[" << n << "] ----->" << RenderReceivedBytes(buffer.data(), bytes, TRUE).ToUtf8()
            << "\n";
        break;
      case ReportFormat::kPlain:
        out << corvel::codec::HexBytes(buffer.data(), bytes) << "\n";
        break;
      case ReportFormat::kJson:
        out << FormatReportJson(static_cast<int>(n), at, buffer.data(), bytes) << "\n";
        break;
    }
    out.flush();
  }
  return kExitDone;
}

std::optional<Clock::time_point> DeadlineOf(const CliRequest& r, std::optional<unsigned> fallback) {
  const std::optional<unsigned> ms = r.timeoutMs ? r.timeoutMs : fallback;
  if (!ms) return std::nullopt;
  return Clock::now() + std::chrono::milliseconds(*ms);
}

int Send(const SelectedDevice& device, const CliRequest& r, std::ostream& out, std::ostream& err) {
  const auto deadline = DeadlineOf(r, kDefaultSendTimeoutMs);
  Transfer transfer;
  DWORD bytes = 0, error = ERROR_SUCCESS;
  const HANDLE h = device.WriteHandle();
  const bool done =
      WriteFile(h, r.report.data(), static_cast<DWORD>(r.report.size()), &bytes, transfer.Get());
  if (!done && GetLastError() != ERROR_IO_PENDING) {
    return ReportDeviceError(err, "send", GetLastError());
  }
  if (!done && !Finish(h, transfer.Get(), deadline, &bytes, &error)) {
    if (error == ERROR_SEM_TIMEOUT) {
      err << "corvel: timeout: the device did not take the output report within "
          << r.timeoutMs.value_or(kDefaultSendTimeoutMs) << " ms\n";
      return kExitTimeout;
    }
    return ReportDeviceError(err, "send", error);
  }
  if (!r.count) return kExitDone;
  return ReadReports(device.ReadHandle(), r, deadline, out, err);
}

// The length of report id of the kind asked for, with its ID byte, from the
// descriptor; 0 when the descriptor declares no such report.
DWORD DeclaredLength(HANDLE h, const CliRequest& r) {
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(h, &descriptor)) return 0;
  using corvel::hidparse::ReportKind;
  const auto layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
  const auto* report =
      layout.Find(static_cast<std::uint8_t>(r.reportId),
                  r.command == Command::kGetFeature ? ReportKind::kFeature : ReportKind::kInput);
  return report == nullptr || report->DataBytes() == 0 ? 0 : report->DataBytes() + 1;
}

int GetReport(const SelectedDevice& device, const CliRequest& r, std::ostream& out,
              std::ostream& err) {
  const HANDLE h = device.WriteHandle();
  const bool feature = r.command == Command::kGetFeature;
  const std::string what = std::string(CommandName(r.command)) + " " + std::to_string(r.reportId);
  const DWORD length = r.length ? *r.length : DeclaredLength(h, r);
  if (length == 0) {
    err << "corvel: " << what << ": the report descriptor declares no "
        << (feature ? "feature" : "input") << " report " << int(r.reportId) << "; give --length\n";
    return kExitDeviceIo;
  }
  std::vector<BYTE> buffer(length, 0);
  buffer[0] = r.reportId;
  const BOOLEAN ok = feature ? HidD_GetFeature(h, buffer.data(), length)
                             : HidD_GetInputReport(h, buffer.data(), length);
  if (!ok) return ReportDeviceError(err, what, GetLastError());
  out << corvel::codec::HexBytes(buffer.data(), buffer.size()) << "\n";
  return kExitDone;
}

int SetFeature(const SelectedDevice& device, const CliRequest& r, std::ostream& err) {
  std::vector<BYTE> report = r.report;
  if (!HidD_SetFeature(device.WriteHandle(), report.data(), static_cast<ULONG>(report.size()))) {
    return ReportDeviceError(err, "set-feature " + std::to_string(report[0]), GetLastError());
  }
  return kExitDone;
}

int Descriptor(const SelectedDevice& device, const CliRequest& r, std::ostream& out,
               std::ostream& err) {
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(device.ReadHandle(), &descriptor)) {
    return ReportDeviceError(err, "descriptor", GetLastError());
  }
  if (r.raw) {
    out << corvel::codec::HexBytes(descriptor.data(), descriptor.size()) << "\n";
  } else if (r.json) {
    out << FormatDescriptorJson(descriptor);
  } else {
    out << "Device " << device.Path() << "\n"
        << corvel::codec::FormatReportDescriptor(descriptor.data(), descriptor.size());
  }
  return kExitDone;
}

}  // namespace

int RunCliCommand(const CliRequest& r, std::ostream& out, std::ostream& err) {
  if (r.help) {
    out << CommandHelpText(r.command);
    return kExitDone;
  }
  if (r.command == Command::kList) {
    const auto interfaces = corvel::hid::ListHidInterfaceInfo();
    out << (r.json ? FormatDeviceListJson(interfaces) : FormatDeviceList(interfaces));
    return kExitDone;
  }
  SelectedDevice device;
  if (const int rc = device.Open(r.device, err); rc != kExitDone) return rc;
  switch (r.command) {
    case Command::kSend:
      return Send(device, r, out, err);
    case Command::kRead:
      return ReadReports(device.ReadHandle(), r, DeadlineOf(r, std::nullopt), out, err);
    case Command::kGetFeature:
    case Command::kGetInput:
      return GetReport(device, r, out, err);
    case Command::kSetFeature:
      return SetFeature(device, r, err);
    case Command::kDescriptor:
      return Descriptor(device, r, out, err);
    case Command::kList:
      break;
  }
  return kExitDone;
}
