// Runs one command of the command line against the device it selects.
// Output goes to out, a line at a time as it comes; errors go to err, one
// line each. Returns the exit code (CliExit).
#pragma once

#include <ostream>

#include "app/cli/cli_request.h"

int RunCliCommand(const CliRequest& request, std::ostream& out, std::ostream& err);
