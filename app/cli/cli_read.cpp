#include "app/cli/cli_read.h"

#include <array>
#include <chrono>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_runs.h"
#include "codec/report_fields.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/win32_error.h"

namespace {

using corvel::fields::UserField;
using UserFieldsById = std::array<std::vector<const UserField*>, 256>;

// The user's fields of the device behind hRead, by report ID; false (with
// the message written) when one lies beyond the report its descriptor
// declares.
bool UserFieldsOf(HANDLE hRead, const corvel::fields::FieldSet& set, UserFieldsById* out,
                  std::ostream& err) {
  HIDD_ATTRIBUTES a{};
  a.Size = sizeof a;
  if (!HidD_GetAttributes(hRead, &a)) a = HIDD_ATTRIBUTES{};
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(hRead, &descriptor)) descriptor.clear();
  const auto layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
  const auto beyond = corvel::fields::CheckFieldLengths(
      set, a.VendorID, a.ProductID, a.VersionNumber, [&](std::uint8_t id) {
        const auto* report = layout.Find(id, corvel::hidparse::ReportKind::kInput);
        return report ? static_cast<long long>(report->DataBytes()) : -1LL;
      });
  if (!beyond.empty()) {
    err << "corvel: --fields: " << DescribeFieldProblem(beyond[0]) << "\n";
    return false;
  }
  for (std::size_t id = 0; id < out->size(); ++id) {
    (*out)[id] = corvel::fields::FieldsFor(set, a.VendorID, a.ProductID, a.VersionNumber,
                                           static_cast<std::uint8_t>(id));
  }
  return true;
}

// "fields": one object per user field the report holds.
std::string UserFieldsJson(const std::vector<const UserField*>& fields, const BYTE* bytes,
                           DWORD count) {
  std::string out;
  for (const UserField* f : fields) {
    double v = 0;
    if (!corvel::fields::ReadUserField(*f, bytes, count, &v)) continue;
    if (!out.empty()) out += ", ";
    out += "{\"source\": \"user\", \"name\": " + JsonString(f->name) +
           ", \"byte_offset\": " + std::to_string(f->byte) + ", \"type\": \"" +
           corvel::fields::FieldTypeName(f->type) +
           "\", \"value\": " + corvel::codec::FormatPhysical(v) +
           ", \"unit\": " + JsonString(f->unit) + "}";
  }
  return out;
}

void PrintWithUserFields(std::ostream& out, ReportFormat format, unsigned long long n,
                         const std::vector<const UserField*>& fields, const BYTE* bytes,
                         DWORD count) {
  if (format == ReportFormat::kJson) {
    std::string line =
        FormatReportJson(static_cast<int>(n), std::chrono::system_clock::now(), bytes, count);
    line.pop_back();  // the closing brace
    out << line << ", \"fields\": [" << UserFieldsJson(fields, bytes, count) << "]}\n";
  } else {
    PrintReport(out, format, n, bytes, count);
    const std::string words = corvel::fields::FormatUserFieldWords(fields, bytes, count);
    if (!words.empty()) out << "    " << words << "\n";
  }
  out.flush();
}

}  // namespace

int ReadReports(HANDLE hRead, const CliRequest& r, std::optional<unsigned> count,
                const CliDeadline& deadline, unsigned timeoutMs, unsigned long long* number,
                const std::string& context, CliStreams& io) {
  std::vector<BYTE> buffer = InputReportBuffer();
  UserFieldsById userFields;
  if (r.userFields && !UserFieldsOf(hRead, *r.userFields, &userFields, io.err)) return kExitUsage;
  for (unsigned n = 0; !count || n < *count; ++n) {
    DWORD bytes = 0, error = ERROR_SUCCESS;
    if (!ReadReportBy(hRead, buffer, deadline, &bytes, &error)) {
      if (error != ERROR_SEM_TIMEOUT) return ReportDeviceError(io.err, context + "read", error);
      if (!count) return kExitDone;  // the time given for reading is over
      io.err << "corvel: " << context << "timeout: " << n << " of " << *count
             << " input report(s) came within " << timeoutMs << " ms\n";
      return kExitTimeout;
    }
    if (r.userFields && bytes > 0) {
      PrintWithUserFields(io.out, r.format, (*number)++, userFields[buffer[0]], buffer.data(),
                          bytes);
    } else {
      PrintReport(io.out, r.format, (*number)++, buffer.data(), bytes);
    }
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
