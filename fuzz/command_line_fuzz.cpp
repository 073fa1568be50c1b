// The command line against a reference model: the input split at NUL bytes
// is argv after the program's name. A command's name before any other
// option makes the rest its arguments, --simulate taken out; otherwise every
// known option is taken, anything else is an error, and the precedence is
// help, version, udev rule, list (--json alone is an error). The simulated
// devices' options (--simulate, --simulate-loop, --simulate-file FILE,
// --simulate-speed N) are taken anywhere. The command names come from the
// command table and the identifiers are read by the one identifier reader
// (which has a target of its own).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cli_table.h"
#include "app/cli/cli_values.h"
#include "app/command_line.h"
#include "fuzz/fuzz_target.h"

namespace {

bool IsCommand(const std::string& s) { return FindCommand(s) != nullptr; }

bool IsSpeed(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && errno == 0 && v > 0 && std::isfinite(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"corvel"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(current);
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const CommandLine cmd = ParseCommandLine(static_cast<int>(argv.size()), argv.data());

  using Action = CommandLine::Action;
  bool help = false, version = false, list = false, rule = false, install = false, simulate = false,
       error = false, json = false, command = false;
  std::vector<std::string> commandArgs;
  std::uint16_t vid = 0, pid = 0;
  for (std::size_t i = 1; i < args.size() && !error; ++i) {
    const std::string& a = args[i];
    if (a == "--simulate") {
      simulate = true;
    } else if (a == "--simulate-loop") {
    } else if (a == "--simulate-file" || a == "--simulate-speed") {
      error = i + 1 >= args.size() || (a == "--simulate-speed" && !IsSpeed(args[i + 1]));
      ++i;
    } else if (command) {
      commandArgs.push_back(a);
    } else if (!help && !version && !list && !rule && IsCommand(a)) {
      command = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--udev-rule") {
      if (i + 2 < args.size() && ParseIdentifier(args[i + 1], &vid) &&
          ParseIdentifier(args[i + 2], &pid)) {
        rule = true;
        i += 2;
      } else {
        error = true;
      }
    } else if (a == "--install") {
      install = true;
    } else if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--list") {
      list = true;
    } else {
      error = true;
    }
  }
  error = error || (!command && install && !rule);
  const Action want = error     ? Action::kError
                      : command ? Action::kCommand
                      : help    ? Action::kHelp
                      : version ? Action::kVersion
                      : rule    ? Action::kUdevRule
                      : list    ? Action::kListDevices
                      : json    ? Action::kError
                                : Action::kRunDialog;
  FUZZ_CHECK(cmd.action == want);
  FUZZ_CHECK((cmd.action == Action::kError) == !cmd.error.empty());
  if (command && !error) FUZZ_CHECK(cmd.commandArgs == commandArgs);
  if (!error) {
    FUZZ_CHECK(cmd.simulate == simulate);
    if (!command) FUZZ_CHECK(cmd.installRule == install);
    if (rule) FUZZ_CHECK(cmd.ruleVendorId == vid && cmd.ruleProductId == pid);
  }
  return 0;
}
