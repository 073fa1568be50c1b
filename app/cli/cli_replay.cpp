// corvel replay: a recording as kernel devices through /dev/uhid.
#include <cstring>

#include "app/cli/cli_runs.h"
#include "app/recording_file.h"
#include "codec/device_string.h"
#include "platform/hid/uhid/uhid_replay.h"
#include "platform/win32/console.h"

namespace {

// Points at the Replay on RunReplay's stack, and is set only around the time the handler is
// installed.
corvel::hid::uhid::Replay* g_replay = nullptr;  // stopped by Ctrl+C

// Only asks the replay to stop; Play then returns in RunReplay, which prints the totals as usual.
BOOL OnConsoleControl(DWORD) {
  g_replay->Stop();
  return TRUE;
}

}  // namespace

int RunReplay(const CliRequest& r, CliStreams& io) {
  using corvel::hid::uhid::ReplayResult;
  corvel::hid::RecordingReadResult recording;
  std::string error;
  if (!LoadRecordingFile(r.recordingPath, &recording, &error)) {
    io.err << "corvel: replay: " << error << "\n";
    return kExitUsage;
  }
  // Nothing is played of a file uhid cannot carry whole.
  for (const corvel::hid::RecordedDevice& d : recording.devices) {
    for (const corvel::hid::RecordedReport& report : d.reports) {
      // In a recording of an unnumbered device the first stored byte does not count towards the
      // limit. With a limit of 4096, 4097 stored bytes pass there, while a numbered device's
      // report stops at 4096.
      if (report.bytes.size() - (d.numbered ? 0 : 1) > corvel::hid::uhid::kMaxUhidReportBytes) {
        io.err << "corvel: replay: " << EscapeDeviceString(r.recordingPath) << ":" << report.line
               << ": a report longer than uhid's 4096 bytes\n";
        return kExitUsage;
      }
    }
  }
  corvel::hid::uhid::Replay replay;
  // The pointer is set before the handler can run and cleared after it is removed, so the handler
  // does not meet a null or dangling pointer.
  g_replay = &replay;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  const ReplayResult result = replay.Play(recording.devices, r.speed, r.loop);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_replay = nullptr;
  switch (result.outcome) {
    case ReplayResult::kNoAccess:
      io.err << "corvel: replay: /dev/uhid: " << std::strerror(result.error)
             << " (it is root's: whoever may open it can type into the session; run as root)\n";
      return kExitPermission;
    case ReplayResult::kFailed:
      io.err << "corvel: replay: /dev/uhid: " << std::strerror(result.error) << "\n";
      return kExitDeviceIo;
    // Ctrl+C is a normal end, the only one for --loop, so it gives the totals and kExitDone too.
    case ReplayResult::kDone:
    case ReplayResult::kStopped:
      break;
  }
  io.out << "replay: " << result.sent << " input report(s) sent, " << result.answered
         << " request(s) answered\n";
  return kExitDone;
}
