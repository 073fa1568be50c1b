// The program's few command-line options, read before any window exists so
// that --help, --version and --list work without a display. Without options
// the program is the dialog and nothing else.
#pragma once

#include <string>

struct CommandLine {
  enum class Action { kRunDialog, kListDevices, kHelp, kVersion, kError };
  Action action = Action::kRunDialog;
  bool simulate = false;  // --simulate: add the simulated echo device first
  std::string error;      // kError: what was wrong, for the user
};

// Any argument that is not an option below is an error (kError), whatever
// else is given; otherwise --help wins over --version, which wins over --list.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text, ending with a line break.
std::string UsageText();

// Exit code for a bad command line, as usual for command-line tools.
inline constexpr int kExitUsage = 2;
