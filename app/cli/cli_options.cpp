#include "app/cli/cli_options.h"

#include <fstream>
#include <memory>

#include "app/cli/cli_values.h"
#include "platform/hid/hidsdi.h"

namespace {

bool ReadIdentifier(const std::string& name, const std::string& value, CliRequest& r,
                    std::string* error) {
  std::uint16_t id = 0;
  if (!ParseIdentifier(value, &id)) {
    *error = name + " '" + value + "' is not four hex digits (as 0483)";
    return false;
  }
  (name == "--vid"   ? r.device.vendorId
   : name == "--pid" ? r.device.productId
                     : r.device.versionNumber) = id;
  return true;
}

bool ReadPath(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  if (value.empty()) {
    *error = "--path needs a device node, as /dev/hidraw0";
    return false;
  }
  r.device.path = value;
  return true;
}

bool ReadSerial(const std::string&, const std::string& value, CliRequest& r, std::string*) {
  r.device.serialNumber = value;
  return true;
}

bool ReadCount(const std::string& name, const std::string& value, CliRequest& r,
               std::string* error) {
  unsigned long n = 0;
  if (!ParseNumber(value, 1000000, &n) || n == 0) {
    *error = name + " '" + value + "' is not a count of reports (1 or more)";
    return false;
  }
  r.count = static_cast<unsigned>(n);
  return true;
}

bool ReadMilliseconds(const std::string& name, const std::string& value, CliRequest& r,
                      std::string* error) {
  unsigned long n = 0;
  if (!ParseNumber(value, 86400000, &n)) {
    *error = name + " '" + value + "' is not a number of milliseconds";
    return false;
  }
  (name == "--interval" ? r.intervalMs : r.timeoutMs) = static_cast<unsigned>(n);
  return true;
}

bool ReadFormat(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  if (value == "dialog") {
    r.format = ReportFormat::kDialog;
  } else if (value == "plain") {
    r.format = ReportFormat::kPlain;
  } else if (value == "json") {
    r.format = ReportFormat::kJson;
  } else {
    *error = "--format '" + value + "' is none of dialog, plain, json";
    return false;
  }
  return true;
}

bool ReadLength(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  unsigned long n = 0;
  if (!ParseNumber(value, kMaxHidReportBytes, &n) || n == 0) {
    *error = "--length '" + value + "' is not a report length (1 to " +
             std::to_string(kMaxHidReportBytes) + " bytes, the ID byte counted)";
    return false;
  }
  r.length = static_cast<DWORD>(n);
  return true;
}

bool ReadFlag(const std::string& name, const std::string&, CliRequest& r, std::string*) {
  (name == "--json"  ? r.json
   : name == "--raw" ? r.raw
   : name == "--tap" ? r.tap
                     : r.keepGoing) = true;
  return true;
}

bool ReadJunit(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  if (value.empty()) {
    *error = "--junit needs a file name";
    return false;
  }
  r.junitPath = value;
  return true;
}

// The reasons of a refused field file, in the command line's words.
std::string FieldProblemWords(const corvel::fields::FieldProblem& p) {
  using corvel::fields::FieldError;
  std::string why;
  switch (p.code) {
    case FieldError::kBadSyntax:
      why = "not NAME = TYPE @BYTE[.BIT][:WIDTH] [* SCALE] [+ OFFSET] [UNIT]";
      break;
    case FieldError::kUnknownType:
      why = "unknown type '" + p.detail + "'";
      break;
    case FieldError::kBadPosition:
      why = "bit position '" + p.detail + "' outside its type";
      break;
    case FieldError::kBadNumber:
      why = "not a number: " + p.detail;
      break;
    case FieldError::kDuplicateName:
      why = "name given twice in one report: " + p.detail;
      break;
    case FieldError::kBeyondReport:
      why = "beyond the report's length (" + p.detail + " bytes after its ID)";
      break;
    case FieldError::kNotUtf8:
      why = "not UTF-8 text";
      break;
  }
  return "line " + std::to_string(p.line) + ": " + why;
}

bool ReadFields(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  std::ifstream in(value, std::ios::binary);
  std::string text;
  // A field file is a page of text; a megabyte is none.
  constexpr std::size_t kMaxBytes = 1 << 20;
  if (in) {
    text.resize(kMaxBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (!in && !in.eof()) {
    *error = "--fields '" + value + "' cannot be read";
    return false;
  }
  if (text.size() > kMaxBytes) {
    *error = "--fields '" + value + "' is longer than a field file can be";
    return false;
  }
  auto parsed = corvel::fields::ParseFieldText(text);
  if (!parsed.problems.empty()) {
    *error = "--fields '" + value + "': " + FieldProblemWords(parsed.problems[0]);
    return false;
  }
  r.userFields = std::make_shared<const corvel::fields::FieldSet>(std::move(parsed.set));
  return true;
}

}  // namespace

std::string DescribeFieldProblem(const corvel::fields::FieldProblem& problem) {
  return FieldProblemWords(problem);
}

const CliOption kOptVid{"--vid", "HHHH", ReadIdentifier};
const CliOption kOptPid{"--pid", "HHHH", ReadIdentifier};
const CliOption kOptVer{"--ver", "HHHH", ReadIdentifier};
const CliOption kOptPath{"--path", "NODE", ReadPath};
const CliOption kOptSerial{"--serial", "S", ReadSerial};
const CliOption* const kSelectionOptions[5] = {&kOptVid, &kOptPid, &kOptVer, &kOptPath,
                                               &kOptSerial};

const CliOption kOptRead{"--read", "N", ReadCount};
const CliOption kOptCount{"--count", "N", ReadCount};
const CliOption kOptTimeout{"--timeout", "MS", ReadMilliseconds};
const CliOption kOptInterval{"--interval", "MS", ReadMilliseconds};
const CliOption kOptFormat{"--format", "F", ReadFormat};
const CliOption kOptLength{"--length", "N", ReadLength};
const CliOption kOptJson{"--json", nullptr, ReadFlag};
const CliOption kOptRaw{"--raw", nullptr, ReadFlag};
const CliOption kOptJunit{"--junit", "FILE", ReadJunit};
const CliOption kOptTap{"--tap", nullptr, ReadFlag};
const CliOption kOptKeepGoing{"--keep-going", nullptr, ReadFlag};
const CliOption kOptFields{"--fields", "FILE", ReadFields};

bool ReadReportArgument(const std::string&, const std::string& value, CliRequest& r,
                        std::string* error) {
  return ParseReport(value, &r.report, error);
}

bool ReadReportsArgument(const std::string& name, const std::string& value, CliRequest& r,
                         std::string* error) {
  if (value == "-") {
    r.reportsFromInput = true;
    return true;
  }
  return ReadReportArgument(name, value, r, error);
}

bool ReadScriptArgument(const std::string&, const std::string& value, CliRequest& r,
                        std::string* error) {
  if (value.empty()) {
    *error = "the script is missing (a file, or - for standard input)";
    return false;
  }
  r.scriptPath = value;
  return true;
}

bool ReadReportIdArgument(const std::string&, const std::string& value, CliRequest& r,
                          std::string* error) {
  unsigned long n = 0;
  if (!ParseNumber(value, 255, &n)) {
    *error = "report ID '" + value + "' is not 0-255 (decimal, or hex as 0x02)";
    return false;
  }
  r.reportId = static_cast<BYTE>(n);
  return true;
}
