// Runs one command in this process as main does: parse, then run, with the
// output and error streams captured.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli_table.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/kernel_object.h"
#include "tests/support/hidraw_testing.h"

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

// Simulated devices only; each test removes its own, and every command must
// have closed what it opened.
class SimulatedDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::hid::hidraw::testing::DisableHidraw();
    m_handles = corvel::win32::OpenHandleCount();
  }
  void TearDown() override {
    corvel::hid::sim::RemoveAllSimDevices();
    corvel::hid::hidraw::testing::RestoreHidrawDefaults();
    EXPECT_EQ(corvel::win32::OpenHandleCount(), m_handles);
  }
  std::size_t m_handles = 0;
};

}  // namespace corvel::cli_testing
