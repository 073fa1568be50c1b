// What one command of the command line asks for, read from its arguments
// before any device is touched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

// The command line's exit codes, the same for every command.
enum CliExit : int {
  kExitDone = 0,
  kExitDeviceIo = 1,  // the device failed or went away; also: no display for the dialog
  kExitUsageError = 2,
  kExitNoDevice = 3,  // no HID interface matches the selection
  kExitPermission = 4,
  kExitTimeout = 5,
};

// Which device: by its identifiers (the dialog's rule: the first interface
// whose identifiers all match; without --ver any version), by its node, or
// both; --serial narrows either.
struct DeviceSelection {
  std::optional<WORD> vendorId, productId, versionNumber;
  std::string path;
  std::optional<std::string> serialNumber;
};

enum class ReportFormat { kDialog, kPlain, kJson };

struct CliRequest {
  enum class Command { kList, kSend, kRead, kGetFeature, kSetFeature, kGetInput, kDescriptor };
  Command command = Command::kList;
  bool help = false;  // COMMAND --help: print its text, touch nothing
  DeviceSelection device;
  std::vector<BYTE> report;           // send, set-feature: report ID first
  BYTE reportId = 0;                  // get-feature, get-input
  std::optional<DWORD> length;        // get-feature, get-input: bytes with the ID byte
  std::optional<unsigned> count;      // read --count, send --read
  std::optional<unsigned> timeoutMs;  // send, read
  ReportFormat format = ReportFormat::kDialog;
  bool json = false;  // list, descriptor
  bool raw = false;   // descriptor
};

// The command's name as typed ("get-feature"); nullopt when name is none.
std::optional<CliRequest::Command> FindCommand(const std::string& name);
const char* CommandName(CliRequest::Command command);

// Reads the arguments after the command's name. On a usage error returns
// false with *error saying what is wrong, in one line.
bool ParseCliRequest(CliRequest::Command command, const std::vector<std::string>& args,
                     CliRequest* request, std::string* error);

// The command's --help text, ending with a line break.
std::string CommandHelpText(CliRequest::Command command);
// The commands' part of corvel --help.
std::string CommandsSummaryText();
