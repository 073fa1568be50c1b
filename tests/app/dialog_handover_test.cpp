// The dialog's early hand-over takes only what main would hand over too: a
// command line ParseCommandLine reads as the dialog's, and a display.
#include "app/dialog_handover.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {

TEST(DialogHandover, TakesThePlainDialogStartsAlone) {
  struct Row {
    std::vector<const char*> args;  // after the program's name
    std::vector<const char*> env;
    bool handedOver;
  } rows[] = {
      {{}, {"DISPLAY=:0"}, true},
      {{}, {"HOME=/root", "WAYLAND_DISPLAY=wayland-0"}, true},
      {{}, {"QT_QPA_PLATFORM=offscreen"}, true},
      {{"--simulate", "--simulate-loop"}, {"DISPLAY=:0"}, true},
      {{"--simulate-file", "a.rec", "--simulate-file", "--help"}, {"DISPLAY=:0"}, true},
      // No display, or an empty one, or a name that only begins like it:
      // main's message.
      {{}, {}, false},
      {{}, {"DISPLAY="}, false},
      {{}, {"DISPLAYX=:0", "XDISPLAY=:0"}, false},
      // getenv() finds the first one.
      {{}, {"DISPLAY=", "DISPLAY=:0"}, false},
      // Anything else is main's: commands, other options, values to check,
      // mistakes (told there).
      {{"list"}, {"DISPLAY=:0"}, false},
      {{"--simulate", "send", "00"}, {"DISPLAY=:0"}, false},
      {{"--version"}, {"DISPLAY=:0"}, false},
      {{"--simulate-speed", "2"}, {"DISPLAY=:0"}, false},
      {{"--simulate-file"}, {"DISPLAY=:0"}, false},
      {{"--simulat"}, {"DISPLAY=:0"}, false},
      {{""}, {"DISPLAY=:0"}, false},
  };
  for (const Row& r : rows) {
    std::vector<const char*> argv{"corvel"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    std::vector<const char*> envp = r.env;
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    SCOPED_TRACE(testing::PrintToString(r.args) + " " + testing::PrintToString(r.env));
    const int argc = static_cast<int>(argv.size()) - 1;
    const bool handedOver =
        IsPlainDialogStart(argc, const_cast<char**>(argv.data()), const_cast<char**>(envp.data()));
    EXPECT_EQ(handedOver, r.handedOver);
    if (handedOver) {
      EXPECT_EQ(ParseCommandLine(argc, argv.data()).action, CommandLine::Action::kRunDialog);
    }
  }
}

TEST(DialogHandover, LeavesAStartWithoutEvenAProgramNameToMain) {
  char* argv[] = {nullptr};
  char display[] = "DISPLAY=:0";
  char* envp[] = {display, nullptr};
  EXPECT_FALSE(IsPlainDialogStart(0, argv, envp));
}

}  // namespace
