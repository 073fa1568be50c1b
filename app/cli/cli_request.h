// What one command of the command line asks for, read from its arguments
// before any device is touched. The options' values land in these fields;
// an option of a new command adds its field here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli_exit.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/windows_types.h"

struct CliCommand;

// Which device: by its identifiers (the dialog's rule: the first interface
// whose identifiers all match; without --ver any version), by its node, or
// both; --serial narrows either.
struct DeviceSelection {
  std::optional<WORD> vendorId, productId, versionNumber;
  std::string path;
  std::optional<std::string> serialNumber;
  // --usage-page [--usage]: the top collection's, for one interface of a
  // composite device whose interfaces share the identifiers.
  std::optional<WORD> usagePage, usage;
};

enum class ReportFormat { kDialog, kPlain, kJson };

struct CliRequest {
  const CliCommand* command = nullptr;  // its row in the command table
  bool help = false;                    // COMMAND --help: print its text, touch nothing
  DeviceSelection device;
  std::vector<BYTE> report;            // send, set-feature: report ID first
  bool reportsFromInput = false;       // send -: one report per line of standard input
  BYTE reportId = 0;                   // get-feature, get-input
  std::optional<DWORD> length;         // get-feature, get-input: bytes with the ID byte
  std::optional<unsigned> count;       // read --count, send --read
  std::optional<unsigned> timeoutMs;   // send, read, run
  std::optional<unsigned> intervalMs;  // send -: between reports
  ReportFormat format = ReportFormat::kDialog;
  bool json = false;                     // list, descriptor
  bool raw = false;                      // descriptor
  std::string scriptPath;                // run: the script, - for standard input
  std::optional<std::string> junitPath;  // run --junit FILE
  bool tap = false;                      // run --tap
  bool keepGoing = false;                // run --keep-going
  // record: the file (standard output when empty), how long, with the
  // reports' fields as comments.
  std::string outputPath;
  std::optional<unsigned> durationMs;
  bool decode = false;
  // replay: the recording, how fast, again and again.
  std::string recordingPath;
  double speed = 1.0;
  bool loop = false;
  // descriptor FILE: a descriptor file instead of a device (- for standard
  // input), and which device of a recording with several.
  std::string descriptorPath;
  std::optional<unsigned> recordedDevice;
  // decode: the reports (or - for standard input, reportsFromInput), their
  // kind, and the descriptor from descriptorPath (--descriptor) or a device.
  std::vector<std::vector<BYTE>> reports;
  corvel::hidparse::ReportKind kind = corvel::hidparse::ReportKind::kInput;
  // read, decode, record, run: --fields FILE, the user's fields.
  std::string fieldsPath;
};
