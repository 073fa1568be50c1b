// The simulated devices the command line asks for (--simulate,
// --simulate-file), added before the commands or the dialog look for
// devices, and kept as long as this object lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/hid/rec/recording_player.h"
#include "platform/hid/sim/sim_device.h"

struct Simulation {
  std::vector<std::shared_ptr<corvel::hid::sim::SimDevice>> devices;
  std::vector<std::unique_ptr<corvel::hid::rec::RecordingPlayer>> players;
};

// false with *error for the user when a recording is refused.
bool StartSimulation(const CommandLine& cmd, Simulation* simulation, std::string* error);
