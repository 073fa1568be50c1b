// A recording being written while the device is read: its device header,
// the received reports as E: lines, the reports sent as "# <-----" comments
// and the program's own events as comments, in the file format of
// platform/hid/hid_recording.h. One for `corvel record` and for the window.
//
// Lines collect in a buffer and go to the sink when 64 KiB wait or a second
// has passed since the last write (FlushIfDue), so an interrupted recording
// is a valid prefix and a fast stream costs one write per 64 KiB.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/receive_queue.h"
#include "platform/hid/hid_recording.h"
#include "platform/win32/windows_types.h"

// The device's header as a recording starts it: descriptor, name, phys and
// identity of the open handle. FALSE with GetLastError when the device does
// not give them.
BOOL ReadRecordingHeader(HANDLE hDevice, corvel::hid::RecordedDevice* header);

class ReportRecording {
 public:
  using Clock = std::chrono::steady_clock;
  // Writes all bytes or returns false (the reason in GetLastError, or as
  // the sink keeps it).
  using Sink = std::function<bool(const char* bytes, std::size_t count)>;

  static constexpr std::size_t kFlushBytes = 64 * 1024;
  static constexpr std::chrono::milliseconds kFlushPeriod{1000};

  // Starts with the header of one device (no D: line) and writes it out at
  // once. Times in the file count from start.
  ReportRecording(Sink sink, const corvel::hid::RecordedDevice& header, Clock::time_point start);
  ReportRecording(const ReportRecording&) = delete;
  ReportRecording& operator=(const ReportRecording&) = delete;

  // Every report of a drained batch, the queue's losses first as a comment.
  void AddBatch(const ReceivedBatch& batch);
  // One report: an E: line at its read's time, and a comment when it was cut.
  void AddReport(const ReceivedReport& report);
  // A loss in the program's queue, as a comment with the count.
  void AddLost(unsigned long long count);
  // A report sent (the one form: byte 0 the report ID) at when.
  void AddSent(const BYTE* report, std::size_t length, Clock::time_point when);
  void AddComment(std::string_view text);
  // The device has gone ("# device removed"); reports may come again after
  // Reconnected.
  void Removed();
  // "# device reconnected", and the lines below belong to a D: section of
  // that header when it differs from the one they belonged to (a new one, or
  // the earlier section with the same header). nullptr: the header could
  // not be read, and the lines stay where they were.
  void Reconnected(const corvel::hid::RecordedDevice* header);

  // Writes what waits when due (see above), or now. False once a write has
  // failed; nothing is written after that.
  bool FlushIfDue(Clock::time_point now);
  bool Flush();
  bool Failed() const { return m_failed; }

  unsigned long long ReportsWritten() const { return m_reports; }

 private:
  std::uint64_t Since(Clock::time_point t) const;

  Sink m_sink;
  const Clock::time_point m_start;
  Clock::time_point m_lastFlush;
  std::string m_buffer;
  // Every header written, in the order of their D: index; m_current the one
  // the lines below belong to.
  std::vector<corvel::hid::RecordedDevice> m_headers;
  std::size_t m_current = 0;
  unsigned long long m_reports = 0;
  bool m_failed = false;
};
