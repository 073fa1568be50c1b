// The program's entry point: the few command-line options first, then the
// framework's AfxWinMain runs theApp.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "app/cli/cli_table.h"
#include "app/command_line.h"
#include "app/device_list.h"
#include "app/recording_file.h"
#include "app/simulated_device.h"
#include "app/udev_rule.h"
#include "platform/hid/hid_inventory.h"
#include "platform/ui/cwinapp.h"
#include "platform/ui/resource.h"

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
  const corvel::ui::VersionResource* v = corvel::ui::FindVersionResource();
  if (v == nullptr) return;
  std::printf("corvel %u.%u.%u.%u\n", v->fileVersion[0], v->fileVersion[1], v->fileVersion[2],
              v->fileVersion[3]);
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

  std::vector<std::shared_ptr<corvel::hid::sim::SimDevice>> simulated;
  if (cmd.simulate) simulated = AddSimulatedDevices();
  std::vector<std::unique_ptr<corvel::hid::rec::RecordingPlayer>> players;
  if (std::string error; !AddRecordingPlayers(
          cmd.simulateFiles, {.speed = cmd.simulateSpeed, .loop = cmd.simulateLoop}, &players,
          &error)) {
    std::fprintf(stderr, "corvel: %s\n", error.c_str());
    return kExitUsage;
  }

  if (cmd.action != CommandLine::Action::kRunDialog) {
    CliStreams io{std::cin, std::cout, std::cerr};
    return RunCliCommand(request, io);
  }
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "corvel: no display (DISPLAY and WAYLAND_DISPLAY are unset). Start it in a "
                 "desktop session,\nor under a virtual X server: xvfb-run -a corvel\n");
    return kExitDeviceIo;
  }
  if (argc <= 1) return AfxWinMain(argc, argv);
  // Our options are not Qt's: the framework sees the program's name alone.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  return AfxWinMain(qtArgc, qtArgv);
}
