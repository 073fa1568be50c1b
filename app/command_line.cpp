#include "app/command_line.h"

#include <string_view>

#include "app/cli/cli_request.h"

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  bool help = false, version = false, list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--simulate") {
      result.simulate = true;
    } else if (result.action == CommandLine::Action::kCommand) {
      result.commandArgs.emplace_back(arg);
    } else if (!help && !version && !list && FindCommand(std::string(arg))) {
      result.action = CommandLine::Action::kCommand;
      result.command = arg;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--json") {
      result.json = true;
    } else {
      result.action = CommandLine::Action::kError;
      result.error = arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                          : "unexpected argument '" + std::string(arg) + "'";
      return result;
    }
  }
  if (result.action == CommandLine::Action::kCommand) return result;
  if (help) {
    result.action = CommandLine::Action::kHelp;
  } else if (version) {
    result.action = CommandLine::Action::kVersion;
  } else if (list) {
    result.action = CommandLine::Action::kListDevices;
  } else if (result.json) {
    result.action = CommandLine::Action::kError;
    result.error = "--json goes with --list or a command";
  }
  return result;
}

std::string UsageText() {
  return "Usage: corvel [--simulate]\n"
         "       corvel [--simulate] COMMAND [OPTION...]\n"
         "       corvel [--simulate] --list [--json]\n"
         "       corvel --help | --version\n"
         "\n"
         "USB HID test tool: opens the HID device whose vendor ID, product ID and\n"
         "version number are typed in the dialog (UID:, PID:, PVN:), sends output\n"
         "reports and shows the input reports it receives. The commands do the same\n"
         "from scripts, without a window.\n"
         "\n"
         "  (no option)  open the dialog\n"
         "  --simulate   add a simulated device first: 0483 / 5750 / 0200, 8-byte\n"
         "               reports without report IDs, every output report echoed,\n"
         "               an 8-byte feature report\n"
         "  --list       print the present HID interfaces and exit: node, UID, PID,\n"
         "               PVN (as typed in the dialog), bus, whether this user may\n"
         "               open it, product name; with --simulate the simulated one too\n"
         "               (the same as the list command; --json as there)\n"
         "  --version    print the version and exit\n"
         "  --help, -h   print this text and exit\n"
         "\n" +
         CommandsSummaryText() +
         "\n"
         "Exit codes: 0 done, 1 device I/O error (or no display for the dialog),\n"
         "2 usage error, 3 no matching device, 4 permission denied, 5 timeout.\n";
}
