#include "device/receive_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

void PushNumbered(ReceiveQueue& q, unsigned n) {
  BYTE bytes[4] = {static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16),
                   static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
  q.Push(bytes, 4);
}

ReceivedBatch Drain(ReceiveQueue& q) {
  ReceivedBatch batch;
  q.Drain(batch);
  return batch;
}

unsigned NumberOf(const ReceivedReport& r) {
  return (unsigned{r.bytes[0]} << 24) | (unsigned{r.bytes[1]} << 16) | (unsigned{r.bytes[2]} << 8) |
         r.bytes[3];
}

// Each report keeps the length it was read with, whatever the queue was
// sized for; only one past the longest a read gives is cut.
TEST(ReceiveQueue, DrainsEveryReportOldestFirstWithItsOwnLength) {
  static BYTE longReport[kMaxReadReportBytes + 1] = {0x41};
  for (std::size_t i = 1; i < sizeof longReport; ++i) longReport[i] = static_cast<BYTE>(i * 7);
  // Room for a 9-byte report beside the longest one.
  ReceiveQueue q(8, 9 + kMaxReadReportBytes);
  const DWORD lengths[] = {1, 9, 65, 4096, kMaxReadReportBytes, kMaxReadReportBytes + 1};
  for (const DWORD length : lengths) {
    SCOPED_TRACE(length);
    q.Push(longReport, 9);
    q.Push(longReport, length);
    ReceivedBatch batch = Drain(q);
    ASSERT_EQ(batch.reports.size(), 2u);
    EXPECT_EQ(batch.dropped, 0u);
    const DWORD kept = std::min(length, kMaxReadReportBytes);
    EXPECT_EQ(batch.reports[0].dwCount, 9u);
    EXPECT_EQ(batch.reports[1].dwCount, kept);
    EXPECT_EQ(batch.reports[1].bCut, length > kMaxReadReportBytes);
    EXPECT_EQ(std::memcmp(batch.reports[1].bytes, longReport, kept), 0);
    EXPECT_EQ(std::memcmp(batch.reports[0].bytes, longReport, 9), 0);  // one batch holds both
  }
}

// Reports wrap round the end of the byte ring, and one that does not fit
// beside the queued ones pushes the oldest out, counted.
TEST(ReceiveQueue, ReportsWrapRoundTheBytesAndTheOldestLeaveForALongOne) {
  static BYTE report[kMaxReadReportBytes + 8];
  for (std::size_t i = 0; i < sizeof report; ++i) report[i] = static_cast<BYTE>(i * 13 + 5);
  ReceiveQueue q(64, kMaxReadReportBytes);
  // Three fit; each further one pushes the oldest out, the fourth across the end.
  const DWORD third = kMaxReadReportBytes / 3;
  for (int i = 0; i < 6; ++i) q.Push(report + i, third);
  ReceivedBatch batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 3u);
  EXPECT_EQ(batch.dropped, 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(batch.reports[i].bytes, report + 3 + i, third), 0);

  // One across the end, then one that fills the ring to the byte: it must
  // start right after the wrapped one's tail, or it overwrites that one.
  constexpr DWORD kRing = kMaxReadReportBytes;
  q.Push(report, kRing - 3);
  q.Push(report + 1, 6);
  q.Push(report + 2, kRing - 6);
  batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 2u);
  EXPECT_EQ(std::memcmp(batch.reports[0].bytes, report + 1, 6), 0);
  EXPECT_EQ(std::memcmp(batch.reports[1].bytes, report + 2, kRing - 6), 0);

  for (int i = 0; i < 3; ++i) PushNumbered(q, i);
  q.Push(report, kMaxReadReportBytes);  // needs the whole ring: the three leave
  batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 1u);
  EXPECT_EQ(batch.dropped, 3u);
  EXPECT_EQ(std::memcmp(batch.reports[0].bytes, report, kMaxReadReportBytes), 0);
}

TEST(ReceiveQueue, PushSaysWhenTheQueueWasEmpty) {
  ReceiveQueue q(2, 0);
  BYTE b[1] = {7};
  EXPECT_TRUE(q.Push(b, 1));
  EXPECT_FALSE(q.Push(b, 1));
  EXPECT_FALSE(q.Push(b, 1));  // at the limit: one dropped, still not empty
  Drain(q);
  EXPECT_TRUE(q.Push(b, 1));
}

TEST(ReceiveQueue, AtTheLimitDropsTheOldestAndCountsThem) {
  ReceiveQueue q(3, 0);
  for (unsigned i = 1; i <= 5; ++i) PushNumbered(q, i);
  ReceivedBatch batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 3u);
  EXPECT_EQ(NumberOf(batch.reports.front()), 3u);  // 1 and 2 were dropped
  EXPECT_EQ(NumberOf(batch.reports.back()), 5u);
  EXPECT_EQ(batch.dropped, 2u);
  PushNumbered(q, 6);
  EXPECT_EQ(Drain(q).dropped, 0u);  // told once, then reset
  EXPECT_EQ(q.TotalDropped(), 2u);
  EXPECT_EQ(q.HighWater(), 3u);
}

// The receive area's timestamps: each report's wall time is when it was
// queued, in the order they were, whenever the drain comes.
TEST(ReceiveQueue, EachReportCarriesTheWallTimeItWasQueuedAt) {
  auto ticks = [](const FILETIME& t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  constexpr long long kSlack = 100000;  // 10 ms of 100 ns: the clocks are read apart
  ReceiveQueue q(4, 0);
  FILETIME before, after;
  GetSystemTimeAsFileTime(&before);
  PushNumbered(q, 1);
  PushNumbered(q, 2);
  GetSystemTimeAsFileTime(&after);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the drain comes later
  const ReceivedBatch batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 2u);
  for (const ReceivedReport& r : batch.reports) {
    EXPECT_GE(ticks(r.receivedAt), ticks(before) - kSlack);
    EXPECT_LE(ticks(r.receivedAt), ticks(after) + kSlack);
  }
  EXPECT_LE(ticks(batch.reports[0].receivedAt), ticks(batch.reports[1].receivedAt));
}

TEST(ReceiveQueue, ConcurrentReaderAndDisplayLoseNothingBelowTheLimit) {
  constexpr unsigned kReports = 200000;
  ReceiveQueue q(kReports, kReports * 4);
  std::thread reader([&] {
    for (unsigned i = 0; i < kReports; ++i) PushNumbered(q, i);
  });
  unsigned next = 0;
  ReceivedBatch batch;
  while (next < kReports) {
    q.Drain(batch);
    EXPECT_EQ(batch.dropped, 0u);
    for (const ReceivedReport& r : batch.reports) ASSERT_EQ(NumberOf(r), next++);
  }
  reader.join();
  EXPECT_EQ(q.TotalDropped(), 0u);
}

}  // namespace
