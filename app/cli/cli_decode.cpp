// corvel decode HEX...: reports decoded by a descriptor, from a file or from
// a device, without reading or sending any report.
#include <string>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_fields.h"
#include "app/cli/cli_runs.h"
#include "app/cli/cli_values.h"
#include "app/cli/descriptor_file.h"
#include "codec/descriptor_text.h"
#include "codec/device_string.h"
#include "platform/hid/hidparse/report_check.h"

using corvel::hidparse::ReportFit;

namespace {

// The one descriptor of --descriptor FILE into fields, with the identity a
// recording gives.
int LoadDescriptorFile(const CliRequest& r, CliStreams& io, CliFields& fields) {
  std::string error;
  std::vector<FileDescriptor> found;
  if (!ReadDescriptorsOf(r.descriptorPath, io.in, r.recordedDevice, &found, &error)) {
    io.err << "corvel: decode: " << EscapeDeviceString(error) << "\n";
    return kExitUsage;
  }
  // fields holds one layout, so several recorded devices are an ambiguity for the user to settle.
  // The lines below read found[0] directly and count on a successful read giving at least one
  // entry.
  if (found.size() > 1) {
    io.err << "corvel: decode: the recording holds " << found.size()
           << " devices: pick one with --device N\n";
    return kExitUsage;
  }
  std::optional<DeviceIdentity> identity;
  // The file supplies a vendor and a product but no version, so the version goes in as 0. When the
  // identity is unknown it stays nullopt, and then only the field sections for any device apply.
  if (found[0].identityKnown) identity = DeviceIdentity{found[0].vendorId, found[0].productId, 0};
  return fields.SetDevice(found[0].bytes, identity, r.kind, io.err);
}

// Why report does not fit the descriptor as a report of kind; "" when it does.
std::string Misfit(const corvel::hidparse::ReportLayout& layout, corvel::hidparse::ReportKind kind,
                   const std::vector<BYTE>& report) {
  const auto check = corvel::hidparse::CheckReport(layout, kind, report.data(), report.size());
  const std::string kindName = corvel::hidparse::ReportKindName(kind);
  // Shared by the short and long cases, so both messages give the same counts. Neither count
  // includes the report ID byte.
  const auto lengths = [&](const char* what) {
    return std::string("report too ") + what + ": " + std::to_string(check.dataBytes) +
           " bytes after the report ID, the descriptor declares " +
           std::to_string(check.declaredBytes) + " for " + kindName + " report " +
           std::to_string(check.reportId);
  };
  switch (check.fit) {
    case ReportFit::kFits:
      // A report shorter than declared still comes back as kFits, so shortness is tested here.
      // With 3 data bytes against 8 declared the text begins "report too short: 3 bytes after the
      // report ID"; with 8 against 8 the result is empty.
      return check.dataBytes < check.declaredBytes ? lengths("short") : "";
    case ReportFit::kNothingDeclared:
      return "the descriptor declares no " + kindName + " reports";
    case ReportFit::kTooLong:
      return lengths("long");
    case ReportFit::kUndeclaredId:
      return "the descriptor declares no " + kindName + " report with ID " +
             std::to_string(check.reportId);
    case ReportFit::kIdOnUnnumbered:
      return "the descriptor has no report IDs: the first byte must be 00";
  }
  return "";
}

// Prints one report and its fields; false when it was refused (told on err).
bool DecodeOne(const CliRequest& r, const CliFields& fields, const std::vector<BYTE>& report,
               const std::string& context, CliStreams& io) {
  // The fit is checked before anything is printed, so a refused report leaves no partial output on
  // out, only its line on err.
  if (const std::string why = Misfit(fields.Layout(), r.kind, report); !why.empty()) {
    io.err << "corvel: decode: " << context << ": " << why << "\n";
    return false;
  }
  if (r.json) {
    io.out << "{\"report_id\": " << int(report[0]) << ", \"kind\": \""
           << corvel::hidparse::ReportKindName(r.kind)
           << "\", \"fields\": " << fields.Json(r.kind, report.data(), report.size()) << "}\n";
  } else {
    io.out << corvel::codec::HexBytes(report.data(), report.size()) << "\n";
    if (const std::string line = fields.Line(r.kind, report.data(), report.size()); !line.empty())
      io.out << "    " << line << "\n";
  }
  // Flushed after each report so that a program feeding lines through a pipe sees each answer
  // without waiting for the buffer to fill.
  io.out.flush();
  return true;
}

}  // namespace

int RunDecode(const CliRequest& r, CliStreams& io) {
  CliFields fields;
  // The field file comes first: a bad definition ends the command before a device is opened, and
  // SetDevice below needs the parsed definitions.
  if (const int rc = fields.Load(r, io.err); rc != kExitDone) return rc;
  // Declared outside the branch so that an opened device stays open until the function returns.
  // With a descriptor file it is never opened, and its destructor then closes nothing.
  SelectedDevice device;
  if (!r.descriptorPath.empty()) {
    if (const int rc = LoadDescriptorFile(r, io, fields); rc != kExitDone) return rc;
  } else {
    if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
    if (const int rc = fields.SetDevice(device.ReadHandle(), r.kind, io.err); rc != kExitDone)
      return rc;
  }

  bool allDecoded = true;
  if (!r.reportsFromInput) {
    for (std::size_t i = 0; i < r.reports.size(); ++i) {
      // The &= evaluates DecodeOne every time, so one refused report does not stop the later ones;
      // it only turns the final exit code into kExitUsage.
      allDecoded &= DecodeOne(r, fields, r.reports[i], "report " + std::to_string(i + 1), io);
    }
    return allDecoded ? kExitDone : kExitUsage;
  }
  std::string line;
  for (unsigned long lineNo = 1; std::getline(io.in, line); ++lineNo) {
    if (IsBlankLine(line)) continue;
    const std::string context = "line " + std::to_string(lineNo);
    std::vector<BYTE> report;
    if (std::string problem; !ParseReport(line, &report, &problem)) {
      io.err << "corvel: decode: " << context << ": " << EscapeDeviceString(problem) << "\n";
      allDecoded = false;
      continue;
    }
    allDecoded &= DecodeOne(r, fields, report, context, io);
  }
  return allDecoded ? kExitDone : kExitUsage;
}
