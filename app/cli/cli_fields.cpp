/*
 * Turns a report's bytes into field text or JSON, combining the descriptor's fields with those the
 * user defines in a file. Load must run first, as it parses the file into m_set; SetDevice then
 * fixes the layout, drops the sections that cannot apply and builds m_user, which points into
 * m_set. Both public SetDevice forms meet in SetLayout. Line and Json only read that state, so
 * they are useful only once SetDevice has succeeded.
 */
#include "app/cli/cli_fields.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_table.h"
#include "codec/device_string.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/win32_error.h"

using corvel::fields::FieldError;
using corvel::fields::FieldProblem;
using corvel::hidparse::ReportKind;

namespace {

// Far more than a team's field file; a bigger one is a wrong file.
constexpr std::size_t kMaxFieldFileBytes = 1u << 20;

// The detail of a problem is the offending piece of the definition, except for kBeyondReport,
// where it is the declared byte count.
std::string Reason(const FieldProblem& p) {
  switch (p.code) {
    case FieldError::kBadSyntax:
      return "not a definition: NAME = TYPE @BYTE[.BIT][:WIDTH] [* SCALE] [+ OFFSET] [UNIT], or a "
             "device or report line";
    case FieldError::kUnknownType:
      return "unknown type '" + p.detail +
             "' (u8 i8 u16le u16be i16le i16be u32le u32be i32le i32be f32le f32be bit)";
    case FieldError::kBadPosition:
      return "position " + p.detail + " lies outside the type's bits";
    case FieldError::kBadNumber:
      return "not a number: " + p.detail;
    case FieldError::kDuplicateName:
      return "the name " + p.detail + " twice in one report";
    case FieldError::kBeyondReport:
      return "beyond the report: the descriptor declares " + p.detail +
             " bytes after its report ID";
    case FieldError::kNotUtf8:
      return "not UTF-8 text";
  }
  return "bad definition";
}

// Writes one line for each problem, so the user can mend the whole file in one go. The reason is
// escaped as well as the path, because it can quote text from the file.
int Refuse(const std::string& command, const std::string& path,
           const std::vector<FieldProblem>& problems, std::ostream& err) {
  for (const FieldProblem& p : problems) {
    err << "corvel: " << command << ": " << EscapeDeviceString(path) << ":" << p.line << ": "
        << EscapeDeviceString(Reason(p)) << "\n";
  }
  return kExitUsage;
}

}  // namespace

int CliFields::Load(const CliRequest& r, std::ostream& err) {
  // Set before anything can fail, because every message names the command.
  m_command = r.command != nullptr ? r.command->name : "";
  m_path = r.fieldsPath;
  // Without a field file m_set stays empty, and output then rests on the descriptor's fields
  // alone.
  if (m_path.empty()) return kExitDone;
  std::ifstream file(m_path, std::ios::binary);
  std::string text;
  if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file || file.bad()) {
    err << "corvel: " << m_command << ": cannot read the field file '" << EscapeDeviceString(m_path)
        << "'\n";
    return kExitUsage;
  }
  // Exactly 1048576 bytes still pass and one more is refused. The shift by 20 turns the limit into
  // the 1 shown before MiB.
  if (text.size() > kMaxFieldFileBytes) {
    err << "corvel: " << m_command << ": the field file '" << EscapeDeviceString(m_path)
        << "' is longer than " << (kMaxFieldFileBytes >> 20) << " MiB\n";
    return kExitUsage;
  }
  corvel::fields::ParsedFields parsed = corvel::fields::ParseFieldText(text);
  // A single bad definition refuses the whole file, and m_set is left as it was.
  if (!parsed.problems.empty()) return Refuse(m_command, m_path, parsed.problems, err);
  m_set = std::move(parsed.set);
  return kExitDone;
}

int CliFields::SetDevice(const std::vector<BYTE>& descriptor,
                         std::optional<DeviceIdentity> identity, ReportKind kind,
                         std::ostream& err) {
  return SetLayout(corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size()),
                   identity, kind, err);
}

int CliFields::SetLayout(corvel::hidparse::ReportLayout layout,
                         std::optional<DeviceIdentity> identity, ReportKind kind,
                         std::ostream& err) {
  // Stored before the length check, whose callback looks reports up in m_layout.
  m_layout = std::move(layout);
  // Without an identity only the sections for any device apply.
  corvel::fields::FieldSet applying;
  for (const corvel::fields::FieldGroup& g : m_set.groups) {
    if (identity || g.anyDevice) applying.groups.push_back(g);
  }
  // m_set must have its final content before m_user is built below. Replacing it afterwards would
  // leave m_user pointing at definitions that are gone.
  m_set = std::move(applying);
  // The zeros standing in for a missing identity select no device's section by accident, since
  // only groups for any device are left by now.
  const DeviceIdentity id = identity.value_or(DeviceIdentity{});
  const auto problems = corvel::fields::CheckFieldLengths(
      m_set, id.vendorId, id.productId, id.versionNumber, [&](std::uint8_t reportId) {
        const corvel::hidparse::Report* report = m_layout.Find(reportId, kind);
        // The -1 keeps a report the descriptor does not declare apart from one declared with 0
        // data bytes.
        return report == nullptr ? -1LL : static_cast<long long>(report->DataBytes());
      });
  if (!problems.empty()) return Refuse(m_command, m_path, problems, err);
  m_user = corvel::codec::UserFieldsOf(m_set, id.vendorId, id.productId, id.versionNumber);
  return kExitDone;
}

int CliFields::SetDevice(HANDLE h, ReportKind kind, std::ostream& err) {
  // The layout the handle parsed when it opened; a device that gives none
  // has the layout of an empty descriptor.
  std::shared_ptr<const corvel::hidparse::ReportLayout> opened;
  corvel::hidparse::ReportLayout layout = corvel::hid::GetReportLayout(h, &opened)
                                              ? *opened
                                              : corvel::hidparse::ParseReportLayout(nullptr, 0);
  HIDD_ATTRIBUTES attributes{};
  // HidD_GetAttributes expects the caller to fill in Size before the call.
  attributes.Size = sizeof attributes;
  // With no user definitions the identity would select nothing, so the device is not asked for it,
  // and a device that cannot give it can still be decoded.
  if (m_set.empty()) return SetLayout(std::move(layout), std::nullopt, kind, err);
  if (!HidD_GetAttributes(h, &attributes)) {
    return ReportDeviceError(err, m_command + " --fields", GetLastError());
  }
  return SetLayout(
      std::move(layout),
      DeviceIdentity{attributes.VendorID, attributes.ProductID, attributes.VersionNumber}, kind,
      err);
}

std::string CliFields::Line(ReportKind kind, const BYTE* report, std::size_t length) const {
  return corvel::codec::FormatFieldLine(m_layout, kind, m_user, report, length);
}

std::string CliFields::Json(ReportKind kind, const BYTE* report, std::size_t length) const {
  const auto decoded = corvel::hidparse::DecodeReport(m_layout, kind, report, length);
  // User fields are looked up by the report ID in byte 0. An empty report has no such byte, so
  // entry 0 is used instead of reading past the end.
  return FormatFieldsJson(decoded, length > 0 ? m_user[report[0]] : m_user[0], report, length);
}
