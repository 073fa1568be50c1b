/*
 * Turns the command line's simulation options into devices owned by the caller's Simulation.
 */
#include "app/simulation.h"

#include "app/recording_file.h"
#include "app/simulated_device.h"

bool StartSimulation(const CommandLine& cmd, Simulation* simulation, std::string* error) {
  if (cmd.simulate) simulation->devices = AddSimulatedDevices();
  // Without files this succeeds and adds nothing.
  return AddRecordingPlayers(cmd.simulateFiles,
                             {.speed = cmd.simulateSpeed, .loop = cmd.simulateLoop},
                             &simulation->players, error);
}
