// The program's entry point: the command line first; the commands run here,
// and only the dialog loads its module and the GUI libraries it links.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_table.h"
#include "app/command_line.h"
#include "app/dialog_entry.h"
#include "app/simulation.h"
#include "app/udev_rule.h"
#include "platform/win32/heapapi.h"
#include "res/version.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Without any of these, Qt stops with a terse platform-plugin message; say
// what is needed instead.
bool HaveDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

void PrintVersion() {
  const auto* v = kCorvelFileVersion;
  std::printf("corvel %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cmd = ParseCommandLine(argc, argv);
  switch (cmd.action) {
    case CommandLine::Action::kError:
      std::fprintf(stderr, "corvel: %s\nTry 'corvel --help'.\n", cmd.error.c_str());
      return kExitUsage;
    case CommandLine::Action::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kVersion:
      PrintVersion();
      return 0;
    case CommandLine::Action::kUdevRule:
      return RunUdevRuleCommand(cmd.ruleVendorId, cmd.ruleProductId, cmd.installRule,
                                UdevRuleTarget{}, stdin, stdout, stderr);
    case CommandLine::Action::kListDevices:
    case CommandLine::Action::kRunDialog:
    case CommandLine::Action::kCommand:
      break;
  }

  CliRequest request;
  if (cmd.action == CommandLine::Action::kCommand) {
    std::string error;
    if (!ParseCliRequest(*FindCommand(cmd.command), cmd.commandArgs, &request, &error)) {
      std::fprintf(stderr, "corvel: %s\nTry 'corvel %s --help'.\n", error.c_str(),
                   cmd.command.c_str());
      return kExitUsage;
    }
  } else if (cmd.action == CommandLine::Action::kListDevices) {
    request.command = FindCommand("list");
    request.json = cmd.json;
  }

  if (cmd.action != CommandLine::Action::kRunDialog) {
    // A command's threads are the writer and the closing ones, short-lived:
    // an arena each would cost more mapping work than the lock they share.
    corvel::win32::UseOneHeapForAllThreads();
    Simulation simulation;
    if (std::string error; !StartSimulation(cmd, &simulation, &error)) {
      std::fprintf(stderr, "corvel: %s\n", error.c_str());
      return kExitUsage;
    }
    CliStreams io{std::cin, std::cout, std::cerr};
    LeaveDevicesToProcessExit();
    return RunCliCommand(request, io);
  }
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "corvel: no display (DISPLAY and WAYLAND_DISPLAY are unset). Start it in a "
                 "desktop session,\nor under a virtual X server: xvfb-run -a corvel\n");
    return kExitDeviceIo;
  }
  return RunDialogModule(argc, argv);
}
