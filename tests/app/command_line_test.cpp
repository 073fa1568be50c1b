// The command line: which action each argument list asks for, and that
// anything unknown is an error whatever else is given.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = CommandLine::Action;

// Each row checks the action, the simulate flag and the message of a single parse. The rows fix
// that --version given after --list wins, that --help given after --version wins, and that one
// unknown argument turns even a line with a valid --help into kError.
TEST(CommandLine, EachArgumentListGivesItsAction) {
  struct Row {
    std::vector<const char*> args;  // after the program's name
    Action action;
    // Independent of the action: --simulate alone still gives kRunDialog, and beside --list it is
    // kept whichever of the two comes first.
    bool simulate;
    // Compared in full, so a change of wording or quoting in the parser has to be repeated here.
    // An empty string demands that no message is set.
    const char* error;
  } rows[] = {
      {{}, Action::kRunDialog, false, ""},  // no options: the dialog, as ever
      {{"--simulate"}, Action::kRunDialog, true, ""},
      {{"--list"}, Action::kListDevices, false, ""},
      {{"--list", "--simulate"}, Action::kListDevices, true, ""},
      {{"--simulate", "--list"}, Action::kListDevices, true, ""},
      {{"--version"}, Action::kVersion, false, ""},
      {{"--list", "--version"}, Action::kVersion, false, ""},
      {{"-h"}, Action::kHelp, false, ""},
      {{"--version", "--help"}, Action::kHelp, false, ""},
      // Bad input: an error even next to --help, and named as typed.
      {{"--bogus"}, Action::kError, false, "unknown option '--bogus'"},
      {{"--help", "--lis"}, Action::kError, false, "unknown option '--lis'"},
      {{"-simulate"}, Action::kError, false, "unknown option '-simulate'"},
      {{"--list=all"}, Action::kError, false, "unknown option '--list=all'"},
      {{"hidraw0"}, Action::kError, false, "unexpected argument 'hidraw0'"},
      {{""}, Action::kError, false, "unexpected argument ''"},
      // Qt's own options are not taken: the program has none but these.
      {{"-platform", "offscreen"}, Action::kError, false, "unknown option '-platform'"},
      // A command's name first makes it a command, whatever follows.
      {{"list"}, Action::kCommand, false, ""},
      {{"--simulate", "send", "00", "--bogus"}, Action::kCommand, true, ""},
      {{"--list", "--json"}, Action::kListDevices, false, ""},
      {{"--json"}, Action::kError, false, "--json goes with --list or a command"},
      // Only in the first place: after an option it is an argument.
      {{"--help", "send"}, Action::kError, false, "unexpected argument 'send'"},
      {{"Send"}, Action::kError, false, "unexpected argument 'Send'"},
  };
  for (const Row& r : rows) {
    // The parser expects the layout of main's argv, where element 0 is the program's name. Without
    // this entry a row's first argument would stand in that place.
    std::vector<const char*> argv{"corvel"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    SCOPED_TRACE(testing::PrintToString(r.args));
    // Unlike main's argv, the vector has no closing null pointer, so the count alone tells the
    // parser where to stop. For the row without arguments it is 1.
    const CommandLine cmd = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cmd.action, r.action);
    EXPECT_EQ(cmd.simulate, r.simulate);
    EXPECT_EQ(cmd.error, r.error);
  }
}

TEST(CommandLine, ACommandGetsTheRestWithoutSimulate) {
  // One --simulate stands before the command and one among its arguments. The second must be taken
  // out too, while the other arguments keep their order and --vid is handed on instead of being
  // refused as unknown.
  const char* argv[] = {"corvel", "--simulate", "send", "0011", "--simulate", "--vid", "0483"};
  const CommandLine cmd = ParseCommandLine(7, argv);
  EXPECT_EQ(cmd.action, Action::kCommand);
  EXPECT_TRUE(cmd.simulate);
  EXPECT_EQ(cmd.command, "send");
  EXPECT_EQ(cmd.commandArgs, (std::vector<std::string>{"0011", "--vid", "0483"}));
}

// An identifier is exactly four hex digits in either case: "abCD" gives 0xABCD, while "483" and
// "0x0483" give kError. Both ends of the range, 0000 and FFFF, are accepted. --install may stand
// before or after --udev-rule, but without it is an error, even beside --list.
TEST(CommandLine, UdevRuleTakesTwoIdentifiersAsTheDialogDoes) {
  struct Row {
    std::vector<const char*> args;
    Action action;
    std::uint16_t vid, pid;
    bool install;
  } rows[] = {
      {{"--udev-rule", "0483", "5750"}, Action::kUdevRule, 0x0483, 0x5750, false},
      {{"--udev-rule", "abCD", "00ff", "--install"}, Action::kUdevRule, 0xABCD, 0x00FF, true},
      {{"--install", "--udev-rule", "0000", "FFFF"}, Action::kUdevRule, 0, 0xFFFF, true},
      {{"--list", "--udev-rule", "0483", "5750"}, Action::kUdevRule, 0x0483, 0x5750, false},
      {{"--udev-rule", "0483", "5750", "--help"}, Action::kHelp, 0x0483, 0x5750, false},
      {{"--udev-rule", "483", "5750"}, Action::kError, 0, 0, false},     // three digits
      {{"--udev-rule", "0x0483", "5750"}, Action::kError, 0, 0, false},  // no prefix
      {{"--udev-rule", "0483", "57g0"}, Action::kError, 0, 0, false},    // no hex digit
      {{"--udev-rule", "0483"}, Action::kError, 0, 0, false},            // one identifier
      {{"--udev-rule"}, Action::kError, 0, 0, false},
      {{"--install"}, Action::kError, 0, 0, false},  // nothing to install
      {{"--list", "--install"}, Action::kError, 0, 0, false},
  };
  for (const Row& r : rows) {
    std::vector<const char*> argv{"corvel"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    SCOPED_TRACE(testing::PrintToString(r.args));
    const CommandLine cmd = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cmd.action, r.action);
    // The wording is left open here: a refusal only has to mention some option, recognised by its
    // "--". Identifiers and the install flag are not compared, so the zeros in those rows are mere
    // fillers.
    if (r.action == Action::kError) {
      EXPECT_NE(cmd.error.find("--"), std::string::npos) << cmd.error;
      continue;
    }
    // This also runs for the --help row, so the identifiers must be stored even when another
    // action wins.
    EXPECT_EQ(cmd.ruleVendorId, r.vid);
    EXPECT_EQ(cmd.ruleProductId, r.pid);
    EXPECT_EQ(cmd.installRule, r.install);
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = UsageText();
  // The list is kept by hand: a new option or command is checked only once its name is added here.
  for (const char* option :
       {"--simulate", "--list", "--udev-rule", "--install", "--version", "--help", "list", "send",
        "read", "get-feature", "set-feature", "get-input", "descriptor", "run"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
