/*
 * Turns the text of options and plain arguments into checked values in a CliRequest. Each option
 * row joins a name, a placeholder for its value and a reader; ParseCliRequest finds the row and
 * calls the reader with the name, the value, the request and a place for the error text. A reader
 * returns false with that text set when it refuses a value. One reader may serve several options
 * and picks the target by name. Rules that span options are not checked here but after all
 * arguments are read.
 */
#include "app/cli/cli_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/cli/cli_values.h"
#include "platform/hid/hidsdi.h"

namespace {

// Serves the five options that take four hex digits. The last arm of the choice below takes any
// other name as --ver, so a new option using this reader needs an arm of its own.
bool ReadIdentifier(const std::string& name, const std::string& value, CliRequest& r,
                    std::string* error) {
  std::uint16_t id = 0;
  // Parsed into a local first, so a refused value leaves the request as it was.
  if (!ParseIdentifier(value, &id)) {
    *error = name + " '" + value + "' is not four hex digits (as 0483)";
    return false;
  }
  (name == "--vid"          ? r.device.vendorId
   : name == "--pid"        ? r.device.productId
   : name == "--usage-page" ? r.device.usagePage
   : name == "--usage"      ? r.device.usage
                            : r.device.versionNumber) = id;
  return true;
}

bool ReadPath(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  // An empty path must be refused here, since CheckSelection takes an empty path to mean that none
  // was given. It can come from --path= or an unset shell variable.
  if (value.empty()) {
    *error = "--path needs a device node, as /dev/hidraw0";
    return false;
  }
  r.device.path = value;
  return true;
}

// Any text is taken, the empty one included, so this reader has no error to report.
bool ReadSerial(const std::string&, const std::string& value, CliRequest& r, std::string*) {
  r.device.serialNumber = value;
  return true;
}

bool ReadCount(const std::string& name, const std::string& value, CliRequest& r,
               std::string* error) {
  unsigned long n = 0;
  // Accepts 1 to 1000000. Zero is refused; leaving the option out is what leaves the count unset,
  // which ReadReports takes as no limit. Both --read and --count store into r.count.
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
  // Zero is accepted here, unlike in ReadCount. The upper limit comes to 24 hours and fits the
  // unsigned it is cast to. Names other than --interval and --duration set the timeout.
  if (!ParseNumber(value, 86400000, &n)) {
    *error = name + " '" + value + "' is not a number of milliseconds";
    return false;
  }
  (name == "--interval"   ? r.intervalMs
   : name == "--duration" ? r.durationMs
                          : r.timeoutMs) = static_cast<unsigned>(n);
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
  // The ID byte counts, so 1 means the ID alone; the upper limit is shared with the message
  // through kMaxHidReportBytes.
  if (!ParseNumber(value, kMaxHidReportBytes, &n) || n == 0) {
    *error = "--length '" + value + "' is not a report length (1 to " +
             std::to_string(kMaxHidReportBytes) + " bytes, the ID byte counted)";
    return false;
  }
  r.length = static_cast<DWORD>(n);
  return true;
}

bool ReadRecordedDevice(const std::string& name, const std::string& value, CliRequest& r,
                        std::string* error) {
  unsigned long n = 0;
  if (!ParseNumber(value, 65535, &n)) {
    *error = name + " '" + value + "' is not a device number of the recording (D: N)";
    return false;
  }
  r.recordedDevice = static_cast<unsigned>(n);
  return true;
}

// Flags can only be switched on. The value is ignored, as the parser has already refused one. The
// last arm stands for --keep-going, so a new flag without an arm would set keepGoing.
bool ReadFlag(const std::string& name, const std::string&, CliRequest& r, std::string*) {
  (name == "--json"     ? r.json
   : name == "--raw"    ? r.raw
   : name == "--tap"    ? r.tap
   : name == "--decode" ? r.decode
   : name == "--loop"   ? r.loop
                        : r.keepGoing) = true;
  return true;
}

bool ReadKind(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  using corvel::hidparse::ReportKind;
  // Compares with ReportKindName, so the words accepted are the same ones the descriptor's JSON
  // prints as "kind".
  for (const ReportKind kind : {ReportKind::kInput, ReportKind::kOutput, ReportKind::kFeature}) {
    if (value == corvel::hidparse::ReportKindName(kind)) {
      r.kind = kind;
      return true;
    }
  }
  *error = "--kind '" + value + "' is none of input, output, feature";
  return false;
}

bool ReadDescriptorOption(const std::string&, const std::string& value, CliRequest& r,
                          std::string* error) {
  if (value.empty()) {
    *error = "--descriptor needs a file (a descriptor or a recording, - for standard input)";
    return false;
  }
  // A "-" is stored like any other name; nothing is opened or read here.
  // ReadDescriptorFileArgument fills the same member from a plain argument.
  r.descriptorPath = value;
  return true;
}

bool ReadFileName(const std::string& name, const std::string& value, CliRequest& r,
                  std::string* error) {
  if (value.empty()) {
    *error = name + " needs a file name";
    return false;
  }
  // Whatever is neither --junit nor --fields is stored as the output path, so a further file
  // option needs its own branch.
  if (name == "--junit") {
    r.junitPath = value;
  } else {
    (name == "--fields" ? r.fieldsPath : r.outputPath) = value;
  }
  return true;
}

bool ReadSpeed(const std::string&, const std::string& value, CliRequest& r, std::string* error) {
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // make a good number fail.
  errno = 0;
  const double v = std::strtod(value.c_str(), &end);
  // The parts catch different input: *end refuses trailing text as in "2x", the empty test is
  // needed because strtod stops at the NUL of "" too, errno catches 1e999, !(v > 0) also catches
  // NaN, which compares false with everything, and isfinite catches "inf", which strtod accepts.
  if (value.empty() || *end != '\0' || errno != 0 || !(v > 0) || !std::isfinite(v)) {
    *error = "--speed '" + value + "' is not a number above 0";
    return false;
  }
  r.speed = v;
  return true;
}

}  // namespace

// The extern declarations in the header give these constants external linkage, so there is one
// object per option. The parser relies on that: it finds an option given twice by comparing
// addresses.
const CliOption kOptVid{"--vid", "HHHH", ReadIdentifier};
const CliOption kOptPid{"--pid", "HHHH", ReadIdentifier};
const CliOption kOptVer{"--ver", "HHHH", ReadIdentifier};
const CliOption kOptPath{"--path", "NODE", ReadPath};
const CliOption kOptSerial{"--serial", "S", ReadSerial};
const CliOption kOptUsagePage{"--usage-page", "HHHH", ReadIdentifier};
const CliOption kOptUsage{"--usage", "HHHH", ReadIdentifier};
// Holds pointers to the objects above, not copies, so FindOption returns the same address each
// time. The size is also written in the header; both must change together.
const CliOption* const kSelectionOptions[7] = {&kOptVid,    &kOptPid,       &kOptVer,  &kOptPath,
                                               &kOptSerial, &kOptUsagePage, &kOptUsage};

const CliOption kOptRead{"--read", "N", ReadCount};
const CliOption kOptCount{"--count", "N", ReadCount};
const CliOption kOptTimeout{"--timeout", "MS", ReadMilliseconds};
const CliOption kOptInterval{"--interval", "MS", ReadMilliseconds};
const CliOption kOptFormat{"--format", "F", ReadFormat};
const CliOption kOptLength{"--length", "N", ReadLength};
// A null placeholder marks a flag: the parser then refuses --json=x and does not take the next
// argument as a value.
const CliOption kOptJson{"--json", nullptr, ReadFlag};
const CliOption kOptRaw{"--raw", nullptr, ReadFlag};
const CliOption kOptJunit{"--junit", "FILE", ReadFileName};
const CliOption kOptTap{"--tap", nullptr, ReadFlag};
const CliOption kOptKeepGoing{"--keep-going", nullptr, ReadFlag};
const CliOption kOptSpeed{"--speed", "X", ReadSpeed};
const CliOption kOptLoop{"--loop", nullptr, ReadFlag};
const CliOption kOptDecode{"--decode", nullptr, ReadFlag};
const CliOption kOptOutput{"--output", "FILE", ReadFileName};
const CliOption kOptDuration{"--duration", "MS", ReadMilliseconds};
const CliOption kOptDevice{"--device", "N", ReadRecordedDevice};
const CliOption kOptKind{"--kind", "K", ReadKind};
const CliOption kOptDescriptor{"--descriptor", "FILE", ReadDescriptorOption};
const CliOption kOptFields{"--fields", "FILE", ReadFileName};

bool ReadReportArgument(const std::string&, const std::string& value, CliRequest& r,
                        std::string* error) {
  return ParseReport(value, &r.report, error);
}

bool ReadReportsArgument(const std::string& name, const std::string& value, CliRequest& r,
                         std::string* error) {
  // Only notes that reports are to come from standard input; nothing is read from it yet.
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

bool ReadRecordingArgument(const std::string&, const std::string& value, CliRequest& r,
                           std::string* error) {
  if (value.empty()) {
    *error = "FILE is empty: name a recording";
    return false;
  }
  r.recordingPath = value;
  return true;
}

bool ReadDescriptorFileArgument(const std::string&, const std::string& value, CliRequest& r,
                                std::string* error) {
  if (value.empty()) {
    *error = "FILE is empty (a descriptor file, or - for standard input)";
    return false;
  }
  r.descriptorPath = value;
  return true;
}

// Called once for each HEX typed, with r.reports and r.reportsFromInput carrying what came before.
bool ReadDecodedReportArgument(const std::string&, const std::string& value, CliRequest& r,
                               std::string* error) {
  const bool dash = value == "-";
  // Keeps the two sources apart in either order: after a "-" any further argument fails, a second
  // "-" too, and after a HEX a "-" fails.
  if (r.reportsFromInput || (dash && !r.reports.empty())) {
    *error = "- reads the reports from standard input: give it as the only HEX";
    return false;
  }
  if (dash) {
    r.reportsFromInput = true;
    return true;
  }
  std::vector<BYTE> report;
  // The number in the message is the report's place on the command line: with two reports stored,
  // a bad third is "report 3".
  if (!ParseReport(value, &report, error)) {
    *error = "report " + std::to_string(r.reports.size() + 1) + ": " + *error;
    return false;
  }
  r.reports.push_back(std::move(report));
  return true;
}

bool ReadReportIdArgument(const std::string&, const std::string& value, CliRequest& r,
                          std::string* error) {
  unsigned long n = 0;
  // The limit of 255 keeps the cast to BYTE below from losing bits.
  if (!ParseNumber(value, 255, &n)) {
    *error = "report ID '" + value + "' is not 0-255 (decimal, or hex as 0x02)";
    return false;
  }
  r.reportId = static_cast<BYTE>(n);
  return true;
}
