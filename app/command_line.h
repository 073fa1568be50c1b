// The program's command line, read before any window exists so that the
// commands and --help, --version, --list and --udev-rule work without a
// display. Without arguments the program is the dialog and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandLine {
  enum class Action { kRunDialog, kListDevices, kUdevRule, kHelp, kVersion, kCommand, kError };
  Action action = Action::kRunDialog;
  bool simulate = false;  // --simulate: add the simulated echo device first
  // --simulate-file FILE (repeatable): each recording's devices as simulated
  // devices playing it, after the --simulate ones; --simulate-speed X
  // (above 0) and --simulate-loop say how they play.
  std::vector<std::string> simulateFiles;
  double simulateSpeed = 1.0;
  bool simulateLoop = false;
  bool json = false;  // --list --json
  // --udev-rule VID PID [--install]: four hex digits each, as in the dialog.
  std::uint16_t ruleVendorId = 0;
  std::uint16_t ruleProductId = 0;
  bool installRule = false;
  std::string error;  // kError: what was wrong, for the user
  // kCommand: its name ("send") and the arguments after it, the --simulate options taken out.
  std::string command;
  std::vector<std::string> commandArgs;
};

// A command's name as the first argument (after any --simulate) makes the
// rest its arguments (kCommand), read by the command itself. Otherwise any
// argument that is not an option below is an error (kError), whatever else
// is given, and so is --udev-rule without two identifiers of four hex digits
// or --install without --udev-rule; otherwise --help wins over --version,
// which wins over --udev-rule, which wins over --list.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text, ending with a line break.
std::string UsageText();
