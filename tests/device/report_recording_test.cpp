// The recording writer's flushing: the header at once, then what waits
// once a second or at 64 KiB, and nothing after a failed write.
#include "device/report_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = ReportRecording::Clock;
using std::chrono::milliseconds;

corvel::hid::RecordedDevice Header() {
  corvel::hid::RecordedDevice header;
  header.descriptor = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0xc0};
  header.name = "board";
  return header;
}

TEST(ReportRecording, WritesTheHeaderAtOnceThenOnceASecondOrAt64KiB) {
  std::vector<std::string> writes;
  bool fail = false;
  const Clock::time_point t0 = Clock::now();
  ReportRecording recording(
      [&](const char* bytes, std::size_t count) {
        writes.emplace_back(bytes, count);
        return !fail;
      },
      Header(), t0);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "R: 8 06 00 ff 09 01 a1 01 c0\nN: board\nP: \n");

  const BYTE bytes[] = {0x00, 0xab, 0xcd};
  ReceivedReport report;
  report.bytes = bytes;
  report.dwCount = sizeof bytes;
  report.completedAt = t0 + milliseconds(1500);
  const struct Step {
    const char* what;
    int reports;   // added before the flush
    int atMs;      // FlushIfDue's now, from t0
    bool written;  // a write follows
  } steps[] = {
      {"one report, half a second on", 1, 500, false},
      {"a second after the header", 0, 1000, true},
      {"nothing waiting", 0, 2100, false},
      {"64 KiB at once", 65536 / 20, 2200, true},
      {"less than 64 KiB within the second", 10, 2300, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::size_t before = writes.size();
    for (int i = 0; i < s.reports; ++i) recording.AddReport(report);
    EXPECT_TRUE(recording.FlushIfDue(t0 + milliseconds(s.atMs)));
    EXPECT_EQ(writes.size(), before + (s.written ? 1 : 0));
  }
  EXPECT_EQ(writes[1], "E: 000001.500000 2 ab cd\n");

  // A failed write ends it: nothing more reaches the sink.
  fail = true;
  EXPECT_FALSE(recording.Flush());
  EXPECT_TRUE(recording.Failed());
  const std::size_t after = writes.size();
  recording.AddReport(report);
  EXPECT_FALSE(recording.FlushIfDue(t0 + milliseconds(9000)));
  EXPECT_FALSE(recording.Flush());
  EXPECT_EQ(writes.size(), after);
}

}  // namespace
