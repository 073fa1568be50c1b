// The program's entry point: the command line first; the commands run here,
// and only the dialog's own program (dialog_entry.h) links the GUI libraries.
#include <cstdio>
#include <ext/stdio_sync_filebuf.h>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_table.h"
#include "app/command_line.h"
#include "app/dialog_entry.h"
#include "app/dialog_handover.h"
#include "app/simulation.h"
#include "app/udev_rule.h"
#include "platform/win32/heapapi.h"
#include "res/version.h"

namespace {

void PrintVersion() {
  const auto* v = kCorvelFileVersion;
  std::printf("corvel %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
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
    // The standard streams as std::cin, std::cout and std::cerr are, on
    // stdio, made here instead of by <iostream> before main: the dialog's
    // start (this program only hands over to it) makes none of them.
    __gnu_cxx::stdio_sync_filebuf<char> inBuf(stdin), outBuf(stdout), errBuf(stderr);
    std::istream in(&inBuf);
    std::ostream out(&outBuf), err(&errBuf);
    err.setf(std::ios_base::unitbuf);
    in.tie(&out);
    err.tie(&out);
    CliStreams io{in, out, err};
    LeaveDevicesToProcessExit();
    return RunCliCommand(request, io);
  }
  // Without a display Qt stops with a terse platform-plugin message; say
  // what is needed instead.
  if (!HaveDisplay(envp)) {
    std::fprintf(stderr,
                 "corvel: no display (DISPLAY and WAYLAND_DISPLAY are unset). Start it in a "
                 "desktop session,\nor under a virtual X server: xvfb-run -a corvel\n");
    return kExitDeviceIo;
  }
  return RunDialogProgram(argv);
}
