// A recording as a device: listed in its own backend row with the recorded
// identity, played in order once read, and without answers to requests.
#include "platform/hid/rec/recording_player.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/hid/hid_hotplug.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/report_descriptor.h"
#include "platform/win32/cstring.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/support/hidraw_testing.h"

namespace corvel::hid::rec {
namespace {

using Bytes = std::vector<BYTE>;
using hid::testing::Event;
using hid::testing::Handle;
using hid::testing::OpenShared;

// Takes the machine's own hidraw nodes out of the listing, so a test can count on seeing just the
// devices it adds. It also checks that each test gives back the win32 handles it opened: the count
// from SetUp must match again at the end, after the test body's locals are destroyed and the
// simulated devices are removed.
class RecordingPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hidraw::testing::DisableHidraw();
    m_handles = win32::OpenHandleCount();
  }
  void TearDown() override {
    sim::RemoveAllSimDevices();
    hidraw::testing::RestoreHidrawDefaults();
    EXPECT_EQ(win32::OpenHandleCount(), m_handles);
  }
  std::size_t m_handles = 0;
};

// Builds five reports of three bytes: the ID (or 0 when unnumbered), the index, and 0xF0 with the
// index in its low bits. For k = 3 in the numbered case that is {4, 3, 0xF3} at time 600. No two
// are alike, so a lost or swapped report shows up in a comparison.
RecordedDevice Recorded(bool numbered) {
  RecordedDevice d;
  d.descriptor = MakeVendorReportDescriptor(numbered, 4, 2, 2);
  d.numbered = numbered;
  d.name = "recorded board";
  d.identityKnown = true;
  d.bus = kBusI2c;
  d.vendorId = 0x1234;
  d.productId = 0xabcd;
  const BYTE id = numbered ? 4 : 0;
  for (BYTE k = 0; k < 5; ++k) d.reports.push_back({k * 200u, {id, k, BYTE(0xF0 | k)}, k + 1u});
  return d;
}

// Returns an empty vector on failure, which equals none of the recorded reports, so the caller's
// comparison fails.
Bytes ReadOne(HANDLE h) {
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[64];
  DWORD n = 0;
  if (!ReadFile(h, buf, sizeof buf, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) return {};
  // Waits without a timeout until a report is played. The wait also keeps ov and buf alive while
  // the read is pending, as both are on this stack frame.
  if (!GetOverlappedResult(h, &ov, &n, TRUE)) return {};
  return Bytes(buf, buf + n);
}

TEST_F(RecordingPlayerTest, ListedWithTheRecordedIdentityAndPlayedInOrderOnceRead) {
  for (bool numbered : {false, true}) {
    SCOPED_TRACE(numbered);
    std::mutex mutex;
    std::vector<HidInterfaceChange> changes;
    // Watching starts before the player is added, so the arrival is caught. The watch is declared
    // after the mutex and the vector its callback uses, and is therefore destroyed before them.
    auto watch = WatchHidInterfaces([&](const HidInterfaceChange& c) {
      std::lock_guard lock(mutex);
      changes.push_back(c);
    });
    const RecordedDevice recorded = Recorded(numbered);
    auto player = RecordingPlayer::Add(recorded, {.speed = 20.0});
    const std::u16string path = player->Device().Path();
    EXPECT_TRUE(path.starts_with(u"\\\\?\\rec#")) << CString(path).ToUtf8();

    const std::vector<HidInterfaceInfo> list = ListHidInterfaceInfo();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, CString(path).ToUtf8());
    EXPECT_EQ(list[0].bus, "I2C");
    EXPECT_EQ(list[0].productName, "recorded board");
    EXPECT_EQ(list[0].vendorId, 0x1234);
    EXPECT_EQ(list[0].productId, 0xabcd);
    EXPECT_EQ(list[0].open, OpenCheck::kOpens);
    EXPECT_EQ(player->PlayedCount(), 0u);  // the probe open plays nothing

    Handle wr(OpenShared(path, GENERIC_WRITE));
    Handle rd(OpenShared(path, GENERIC_READ));
    // The write-only handle was opened first, yet the reader must still get report 0 first.
    for (const RecordedReport& r : recorded.reports) EXPECT_EQ(ReadOne(rd.h), r.bytes);

    // Written reports are taken, and nothing answers them.
    const BYTE out[3] = {BYTE(numbered ? 4 : 0), 1, 2};
    Event we;
    OVERLAPPED wov{};
    wov.hEvent = we.h;
    // The write has to complete at once: a pending result would return FALSE and fail here.
    EXPECT_TRUE(WriteFile(wr.h, out, sizeof out, nullptr, &wov));
    EXPECT_EQ(player->Device().WrittenReports().size(), 1u);
    BYTE request[3] = {BYTE(numbered ? 4 : 0), 0, 0};
    EXPECT_FALSE(HidD_GetFeature(rd.h, request, sizeof request));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_FALSE(HidD_GetInputReport(rd.h, request, sizeof request));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);

    // A second read open plays it again from the start.
    Handle again(OpenShared(path, GENERIC_READ));
    EXPECT_EQ(ReadOne(again.h), recorded.reports[0].bytes);
    rd.Close();
    wr.Close();
    again.Close();
    player.reset();
    // Taken only after the player is gone: the callback locks the same mutex, so holding it across
    // the reset could deadlock.
    std::lock_guard lock(mutex);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].arrived);
    EXPECT_FALSE(changes[1].arrived);
    EXPECT_EQ(changes[1].path, path);
  }
}

TEST_F(RecordingPlayerTest, LoopingStartsAgainAfterTheLastReport) {
  const RecordedDevice recorded = Recorded(false);
  auto player = RecordingPlayer::Add(recorded, {.speed = 50.0, .loop = true});
  Handle rd(OpenShared(player->Device().Path(), GENERIC_READ));
  // Five reports read twice over: the sixth read must return report 0 again.
  for (int round = 0; round < 2; ++round) {
    for (const RecordedReport& r : recorded.reports) EXPECT_EQ(ReadOne(rd.h), r.bytes);
  }
}

}  // namespace
}  // namespace corvel::hid::rec
