/*
 * Sorts the program's arguments into a CommandLine without acting on them, and holds the help
 * text. One pass over argv collects values and flags, and the flags are weighed against each other
 * only after it, so their order on the line does not decide which wins. Errors found on the way
 * end the pass at once, with the message in result.error.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/cli/cli_table.h"
#include "app/cli/cli_values.h"
#include "codec/device_string.h"

namespace {

// A playing speed: a finite number above 0.
bool ParseSpeed(const char* text, double* speed) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // Refuses text without a number, trailing characters as in "2x", and values out of range such as
  // "1e999". Writing !(v > 0) instead of v <= 0 also refuses NaN, and isfinite refuses "inf".
  if (end == text || *end != '\0' || errno != 0 || !(v > 0) || !std::isfinite(v)) return false;
  *speed = v;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  bool help = false, version = false, list = false, rule = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The simulation options are tested before the command's arguments, so they are taken out
    // wherever they stand: "send --simulate 00" gives the command "send" with the one argument
    // "00".
    if (arg == "--simulate") {
      result.simulate = true;
    } else if (arg == "--simulate-loop") {
      result.simulateLoop = true;
    } else if (arg == "--simulate-file" || arg == "--simulate-speed") {
      // The count is checked first, so argv[i + 1] is read only when it exists. ParseSpeed stores
      // the speed itself; a file name is stored below.
      if (i + 1 >= argc ||
          (arg == "--simulate-speed" && !ParseSpeed(argv[i + 1], &result.simulateSpeed))) {
        result.action = CommandLine::Action::kError;
        result.error = arg == "--simulate-file" ? "--simulate-file needs a recording file"
                                                : "--simulate-speed needs a number above 0";
        return result;
      }
      if (arg == "--simulate-file") result.simulateFiles.emplace_back(argv[i + 1]);
      // Passes the value, which would otherwise be read as an argument of its own.
      ++i;
    } else if (result.action == CommandLine::Action::kCommand) {
      // Once a command is found, everything else goes to it unread, even --help or --json, which
      // the command interprets itself.
      result.commandArgs.emplace_back(arg);
    } else if (!help && !version && !list && !rule && FindCommand(std::string(arg)) != nullptr) {
      // A command's name counts only before --help, --version, --list and --udev-rule. In "--list
      // send" the word gets past this test and ends as "unexpected argument 'send'".
      result.action = CommandLine::Action::kCommand;
      result.command = arg;
    } else if (arg == "--udev-rule") {
      // Both identifiers must be present and parse; || stops at the first that fails, so argv is
      // not read past its end.
      if (i + 2 >= argc || !ParseIdentifier(argv[i + 1], &result.ruleVendorId) ||
          !ParseIdentifier(argv[i + 2], &result.ruleProductId)) {
        result.action = CommandLine::Action::kError;
        result.error = "--udev-rule needs a vendor ID and a product ID, four hex digits each";
        return result;
      }
      rule = true;
      i += 2;
    } else if (arg == "--install") {
      // Only noted here, because --install may stand before --udev-rule; whether they go together
      // is checked after the loop.
      result.installRule = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--json") {
      result.json = true;
    } else {
      // Returns at once, so an unknown option is an error even next to --help.
      result.action = CommandLine::Action::kError;
      // Escaped, so that the message stays one line whatever was typed.
      result.error = arg.starts_with("-") ? "unknown option '" + EscapeDeviceString(arg) + "'"
                                          : "unexpected argument '" + EscapeDeviceString(arg) + "'";
      return result;
    }
  }
  // The checks below concern runs without a command.
  if (result.action == CommandLine::Action::kCommand) return result;
  // Comes before the choice of action, so "--help --install" is an error and does not print the
  // help.
  if (result.installRule && !rule) {
    result.action = CommandLine::Action::kError;
    result.error = "--install goes with --udev-rule VID PID";
    return result;
  }
  // The order of these tests is the order of precedence. If none holds, action keeps its initial
  // kRunDialog, as with no arguments or with simulation options alone.
  if (help) {
    result.action = CommandLine::Action::kHelp;
  } else if (version) {
    result.action = CommandLine::Action::kVersion;
  } else if (rule) {
    result.action = CommandLine::Action::kUdevRule;
  } else if (list) {
    result.action = CommandLine::Action::kListDevices;
  } else if (result.json) {
    // Reached only when no other action was chosen: "--list --json" has been settled above, and
    // "--help --json" prints the help and ignores --json.
    result.action = CommandLine::Action::kError;
    result.error = "--json goes with --list or a command";
  }
  return result;
}

// The commands' part comes from CommandsSummaryText, so only the options and exit codes are
// written out here. A new option in ParseCommandLine needs its lines here by hand, and the last
// literal has to keep its line break.
std::string UsageText() {
  return "Usage: corvel [SIMULATION...]\n"
         "       corvel [SIMULATION...] COMMAND [OPTION...]\n"
         "       corvel [SIMULATION...] --list [--json]\n"
         "       corvel --udev-rule VID PID [--install]\n"
         "       corvel --help | --version\n"
         "\n"
         "USB HID test tool: opens the HID device whose vendor ID, product ID and\n"
         "version number are typed in the dialog (UID:, PID:, PVN:), sends output\n"
         "reports and shows the input reports it receives. The commands do the same\n"
         "from scripts, without a window.\n"
         "\n"
         "  (no option)  open the dialog\n"
         "  --simulate   add two simulated devices first: 0483 / 5750 / 0200, 8-byte\n"
         "               reports without report IDs, every output report echoed,\n"
         "               an 8-byte feature report; twins but for their serial\n"
         "               numbers (SIM-0001, SIM-0002)\n"
         "  --simulate-file FILE\n"
         "               add each device of a recording (hid-recorder's text format)\n"
         "               as a simulated device with its identity, name, bus and\n"
         "               descriptor: once opened it plays the recorded input reports at\n"
         "               their times, takes output reports without answering and has\n"
         "               no feature or input reports to ask for; repeatable, and\n"
         "               with --simulate too\n"
         "  --simulate-speed X\n"
         "               play the recordings X times as fast (X above 0; 1 by default)\n"
         "  --simulate-loop\n"
         "               play them again and again\n"
         "  --list       print the present HID interfaces and exit: node, UID, PID,\n"
         "               PVN (as typed in the dialog), bus, whether this user may\n"
         "               open it, product name; with --simulate the simulated ones too\n"
         "               (the same as the list command; --json as there)\n"
         "  --udev-rule VID PID\n"
         "               print a udev rule that lets the user at the seat open the\n"
         "               HID interfaces of this one device (VID and PID as typed in\n"
         "               the dialog), and where it goes\n"
         "  --install    with --udev-rule, as root: install that rule after asking,\n"
         "               and have udev apply it\n"
         "  --version    print the version and exit\n"
         "  --help, -h   print this text and exit\n"
         "\n" +
         CommandsSummaryText() +
         "\n"
         "Exit codes: 0 done, 1 device I/O error (or no display for the dialog, or\n"
         "the rule not installed), 2 usage error, 3 no matching device, 4 permission\n"
         "denied, 5 timeout, 6 a report did not match (run).\n";
}
