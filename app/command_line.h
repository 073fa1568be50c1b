// The program's few command-line options, read before any window exists so
// that --help, --version and --list work without a display. Without options
// the program is the dialog and nothing else.
#pragma once

#include <cstdint>
#include <string>

struct CommandLine {
  enum class Action { kRunDialog, kListDevices, kUdevRule, kHelp, kVersion, kError };
  Action action = Action::kRunDialog;
  bool simulate = false;  // --simulate: add the simulated echo device first
  // --udev-rule VID PID [--install]: four hex digits each, as in the dialog.
  std::uint16_t ruleVendorId = 0;
  std::uint16_t ruleProductId = 0;
  bool installRule = false;
  std::string error;  // kError: what was wrong, for the user
};

// Any argument that is not an option below is an error (kError), whatever
// else is given, and so is --udev-rule without two identifiers of four hex
// digits or --install without --udev-rule; otherwise --help wins over
// --version, which wins over --udev-rule, which wins over --list.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text, ending with a line break.
std::string UsageText();

// Exit code for a bad command line, as usual for command-line tools.
inline constexpr int kExitUsage = 2;
