#include "device/receive_queue.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(ReceiveQueue, DrainsEveryReportOldestFirstWithItsOwnLength) {
  ReceiveQueue q(8, 64);
  BYTE longReport[kMaxHidReportBytes] = {0x41};
  for (std::size_t i = 1; i < sizeof longReport; ++i) longReport[i] = static_cast<BYTE>(i);
  q.Push(longReport, 1);
  q.Push(longReport, 64);
  q.Push(longReport, 65);  // longer than a slot: its first 64 bytes, marked cut
  ReceivedBatch batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 3u);
  EXPECT_EQ(batch.reports[0].dwCount, 1u);
  EXPECT_EQ(batch.reports[0].bytes[0], 0x41);
  EXPECT_EQ(batch.reports[1].dwCount, 64u);
  EXPECT_EQ(batch.reports[1].bytes[63], 63);
  EXPECT_FALSE(batch.reports[1].bCut);
  EXPECT_EQ(batch.reports[2].dwCount, 64u);
  EXPECT_TRUE(batch.reports[2].bCut);
  EXPECT_EQ(batch.dropped, 0u);
  EXPECT_TRUE(Drain(q).reports.empty());

  // Laid out for the longest report the kernel hands over: nothing is cut.
  q.Reset(4, kMaxHidReportBytes);
  q.Push(longReport, 4096);
  q.Push(longReport, kMaxHidReportBytes);
  batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 2u);
  EXPECT_EQ(batch.reports[0].dwCount, 4096u);
  EXPECT_EQ(batch.reports[1].dwCount, kMaxHidReportBytes);
  EXPECT_FALSE(batch.reports[1].bCut);
  EXPECT_EQ(std::memcmp(batch.reports[1].bytes, longReport, kMaxHidReportBytes), 0);
  EXPECT_EQ(batch.reports[0].bytes[4095], longReport[4095]);  // one batch holds both whole
}

TEST(ReceiveQueue, PushSaysWhenTheQueueWasEmpty) {
  ReceiveQueue q(2);
  BYTE b[1] = {7};
  EXPECT_TRUE(q.Push(b, 1));
  EXPECT_FALSE(q.Push(b, 1));
  EXPECT_FALSE(q.Push(b, 1));  // at the limit: one dropped, still not empty
  Drain(q);
  EXPECT_TRUE(q.Push(b, 1));
}

TEST(ReceiveQueue, AtTheLimitDropsTheOldestAndCountsThem) {
  ReceiveQueue q(3);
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

TEST(ReceiveQueue, ConcurrentReaderAndDisplayLoseNothingBelowTheLimit) {
  constexpr unsigned kReports = 200000;
  ReceiveQueue q(kReports);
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
