// The dialog's program, which corvel starts in its own place only when the
// dialog is wanted: the commands start without the GUI libraries it links.
// corvel's checks of the command line are made again here, where the
// simulated devices are added. The plot window comes from a module of its
// own (plot_loader.h).
#include <cstdio>
#include <string>

#include "app/cli/cli_exit.h"
#include "app/command_line.h"
#include "app/dialog_entry.h"
#include "app/plot_loader.h"
#include "app/simulation.h"
#include "platform/ui/cwinapp.h"

int CorvelDialogMain(int argc, char** argv) {
  const CommandLine cmd = ParseCommandLine(argc, argv);
  Simulation simulation;
  if (std::string error; !StartSimulation(cmd, &simulation, &error)) {
    std::fprintf(stderr, "corvel: %s\n", error.c_str());
    return kExitUsage;
  }
  corvel::ui::SetPlotWindowFactory(&LoadPlotWindow);
  if (argc <= 1) return AfxWinMain(argc, argv);
  // Our options are not Qt's: the framework sees the program's name alone.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  return AfxWinMain(qtArgc, qtArgv);
}
