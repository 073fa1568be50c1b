// A recording played as kernel devices through /dev/uhid (corvel replay):
// each recorded device is created with its descriptor, name, physical path,
// bus and identifiers, so the kernel's drivers and hidraw see it as plugged
// in; its input reports are sent at their recorded times (divided by the
// speed); every get-report and set-report request is answered at once with
// an error (a recording holds no feature data), so no caller waits for the
// kernel's timeout. The devices are destroyed at the end or on Stop().
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hid/hid_recording.h"

namespace corvel::hid::uhid {

// uhid carries reports up to this length.
inline constexpr std::size_t kMaxUhidReportBytes = 4096;

struct ReplayResult {
  enum Outcome { kDone, kStopped, kNoAccess, kFailed } outcome = kDone;
  int error = 0;               // errno of kNoAccess and kFailed
  std::uint64_t sent = 0;      // input reports handed to the kernel
  std::uint64_t answered = 0;  // get/set-report requests answered
};

class Replay {
 public:
  Replay();
  ~Replay();
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // Plays devices (each with at least its descriptor) once, or until Stop
  // when looping. Blocks; answers requests while it waits.
  ReplayResult Play(const std::vector<RecordedDevice>& devices, double speed, bool loop);
  // Any thread: Play ends soon after, its devices destroyed.
  void Stop();

 private:
  int m_stopFd = -1;  // an eventfd Stop writes
};

}  // namespace corvel::hid::uhid
