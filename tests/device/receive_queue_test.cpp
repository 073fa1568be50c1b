#include "device/receive_queue.h"

#include <gtest/gtest.h>

#include <atomic>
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
  ReceiveQueue q(8);
  const BYTE longReport[kMaxReportBytes + 10] = {0x41};
  q.Push(longReport, 1);
  q.Push(longReport, 64);
  q.Push(longReport, sizeof longReport);  // clipped to what a read can hold
  ReceivedBatch batch = Drain(q);
  ASSERT_EQ(batch.reports.size(), 3u);
  EXPECT_EQ(batch.reports[0].dwCount, 1u);
  EXPECT_EQ(batch.reports[0].bytes[0], 0x41);
  EXPECT_EQ(batch.reports[1].dwCount, 64u);
  EXPECT_EQ(batch.reports[2].dwCount, kMaxReportBytes);
  EXPECT_EQ(batch.dropped, 0u);
  EXPECT_TRUE(Drain(q).reports.empty());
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
