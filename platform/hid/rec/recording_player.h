// A recorded device played back inside this process (--simulate-file): a
// simulated device with the recording's identity, name, bus and descriptor,
// listed after the simulated devices under a path of its own ("\\?\rec#...").
// Each time a shared handle for reading opens (the device search's read
// handle, a command's one handle), it plays the recording's input reports
// from the start at their recorded times, divided by the speed; looping, it
// starts again after the last one. Output reports are taken without an answer; feature and
// input-report requests are stalled (ERROR_BROKEN_PIPE), as by a device
// without them. Otherwise it behaves as sim_device.h says.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hid/hid_recording.h"
#include "platform/hid/sim/sim_device.h"

namespace corvel::hid::rec {

struct PlayOptions {
  double speed = 1.0;  // above 0: 2 plays twice as fast
  bool loop = false;
};

class RecordingPlayer {
 public:
  // Adds the device and tells the hotplug watches. Thread-safe.
  static std::unique_ptr<RecordingPlayer> Add(const RecordedDevice& device, PlayOptions options);
  // Removes the device, after its player thread has stopped.
  ~RecordingPlayer();
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  sim::SimDevice& Device() const { return *m_device; }
  // Reports played since the device was added, over all plays.
  std::uint64_t PlayedCount() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    unsigned starts = 0;  // read opens not yet taken up by the player
    bool stop = false;
    std::uint64_t played = 0;
  };
  RecordingPlayer(const RecordedDevice& device, PlayOptions options);
  void PlayLoop();
  // Plays once; false when stopped or restarted meanwhile.
  bool PlayOnce(std::unique_lock<std::mutex>& lock);

  const std::vector<RecordedReport> m_reports;
  const bool m_numbered;
  const PlayOptions m_options;
  const std::shared_ptr<State> m_state = std::make_shared<State>();
  std::shared_ptr<sim::SimDevice> m_device;
  std::thread m_thread;
};

// The simulated device's configuration for a recorded device.
sim::SimDeviceConfig RecordedDeviceConfig(const RecordedDevice& device);

}  // namespace corvel::hid::rec
