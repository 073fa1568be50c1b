// Runs one command in this process as main does: parse, then run, with the
// output and error streams captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_request.h"

namespace corvel::cli_testing {

struct Outcome {
  int rc = -1;
  std::string out, err;
};

// args[0] is the command; an unknown one leaves rc at -1.
inline Outcome RunCli(std::vector<std::string> args) {
  Outcome o;
  CliRequest request;
  const auto command = FindCommand(args.at(0));
  if (!command) return o;
  args.erase(args.begin());
  if (!ParseCliRequest(*command, args, &request, &o.err)) {
    o.rc = kExitUsageError;
    return o;
  }
  std::ostringstream out, err;
  o.rc = RunCliCommand(request, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace corvel::cli_testing
