// Runs one command in this process as main does: parse, then run, with the
// output and error streams captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli_table.h"

namespace corvel::cli_testing {

struct Outcome {
  int rc = -1;
  std::string out, err;
};

// args[0] is the command; an unknown one leaves rc at -1. input is what the
// command reads on standard input.
inline Outcome RunCli(std::vector<std::string> args, const std::string& input = "") {
  Outcome o;
  CliRequest request;
  const CliCommand* command = FindCommand(args.at(0));
  if (command == nullptr) return o;
  args.erase(args.begin());
  if (!ParseCliRequest(*command, args, &request, &o.err)) {
    o.rc = kExitUsage;
    return o;
  }
  std::istringstream in(input);
  std::ostringstream out, err;
  CliStreams io{in, out, err};
  o.rc = RunCliCommand(request, io);
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace corvel::cli_testing
