// The hand-over of input reports from the reader thread to the UI thread: a
// bounded FIFO, oldest first. At the limit the oldest unshown report is
// dropped and counted, so a lost report is always told, never silent.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win32/windows_types.h"

inline constexpr DWORD kMaxReportBytes = 256;

struct ReceivedReport {
  DWORD dwCount = 0;
  BYTE bytes[kMaxReportBytes];
  // When the read completed; the receive display's latency is measured from it.
  std::chrono::steady_clock::time_point completedAt;
};

// What one drain hands to the display.
struct ReceivedBatch {
  std::deque<ReceivedReport> reports;
  unsigned long long dropped = 0;  // reports lost since the previous drain
};

class ReceiveQueue {
 public:
  explicit ReceiveQueue(std::size_t capacity) : m_capacity(capacity) {}

  // Reader side. Never blocks on the UI: the lock is held for one copy.
  void Push(const BYTE* bytes, DWORD count);

  // UI side: takes every queued report and the drop count, leaving it empty.
  ReceivedBatch Drain();

  std::size_t capacity() const { return m_capacity; }
  // Reports dropped at the limit over the queue's whole life.
  unsigned long long TotalDropped() const;
  // The most reports ever queued at once; for the benchmark's sizing figure.
  std::size_t HighWater() const;

 private:
  const std::size_t m_capacity;
  mutable std::mutex m_lock;
  std::deque<ReceivedReport> m_reports;
  unsigned long long m_droppedSinceDrain = 0;
  unsigned long long m_totalDropped = 0;
  std::size_t m_highWater = 0;
};
