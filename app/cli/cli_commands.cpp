/*
 * Prints a command's help when asked for it, otherwise hands over to its run function.
 */
#include "app/cli/cli_table.h"

int RunCliCommand(const CliRequest& r, CliStreams& io) {
  if (r.help) {
    io.out << CommandHelpText(*r.command);
    return kExitDone;
  }
  return r.command->run(r, io);
}
